// The collection book's groups, in the order the book shows them. Any thread.
#pragma once
#include <cstdint>

enum class eIllustratedType : int32_t { eGun = 0, eGunFire = 1, eCharm = 2 };
