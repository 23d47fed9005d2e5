#pragma once

// Coefficient rows of the kit's special functions, highest power first, each
// a polynomial in its row's own variable (see QXVSpecialFunctionTables.cpp,
// written by tools/kit_tables).
namespace kitspecial
{
extern const double errorFunctionSmall[5][13];
extern const double errorFunctionRoot[5][13];
extern const double logGammaReciprocal[2][11];
extern const double logGammaMiddle[7][14];
extern const double logGammaUpper[5][13];
extern const float logGammaFloat[54];
extern const double besselJ0Root[5][13];
extern const double besselJ1Root[5][13];
extern const double besselJ0Middle[5][14];
extern const double besselJ1Middle[5][14];
extern const double besselJ0Far[4][13];
extern const double besselJ1Far[4][13];
} // namespace kitspecial
