#pragma once

// Builds the shared constants, then what the parameter layer makes from them:
// where each parameter sits and the channel maps of every module. It runs once
// at library load and again from the processor constructor, where it does
// nothing new.
void initParameterConstants();
