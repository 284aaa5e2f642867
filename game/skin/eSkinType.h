// The three kinds of skin the play's gun can wear. The enumeration lives with the skin list entry
// the tables build (SkinData); this header names it for the skin screens. Any thread.
#pragma once
#include "game/table/SkinData.h"
