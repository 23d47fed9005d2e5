#pragma once

#include "services/QXVAccountServiceInterface.h"

// The plug-in's account service until sign-in exists: nobody is signed in,
// the token is empty and a renewal answers at once that nothing changed.
class QXVAccountService : public QXVAccountServiceInterface
{
public:
    bool isSignedIn() override { return false; }
    juce::String getAccessToken() override { return {}; }
    bool renewAccessToken() override { return false; }
};
