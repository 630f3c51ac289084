#pragma once
// Value noise over space, for painting test skies by direction: a hashed value at each whole
// point, blended smoothly between, and octaves of it. The same seed gives the same sky everywhere.
#include "cube/cube_map.h"

#include <cmath>
#include <cstdint>

// A hashed value in [0, 1) at each whole point of space.
inline double lattice(int64_t x, int64_t y, int64_t z, uint64_t seed)
{
    uint64_t h = seed ^ (static_cast<uint64_t>(x) * 0x9E3779B97F4A7C15ull) ^ (static_cast<uint64_t>(y) * 0xC2B2AE3D27D4EB4Full) ^
                 (static_cast<uint64_t>(z) * 0x165667B19E3779F9ull);
    h ^= h >> 29;
    h *= 0xBF58476D1CE4E5B9ull;
    h ^= h >> 32;
    return static_cast<double>(h >> 11) / static_cast<double>(1ull << 53);
}

// The lattice values blended smoothly between whole points.
inline double valueNoise(const Vec3& p, uint64_t seed)
{
    const double fx = std::floor(p.x), fy = std::floor(p.y), fz = std::floor(p.z);
    const auto smooth = [](double u) { return u * u * (3 - 2 * u); };
    const double u = smooth(p.x - fx), v = smooth(p.y - fy), w = smooth(p.z - fz);
    const auto x = static_cast<int64_t>(fx), y = static_cast<int64_t>(fy), z = static_cast<int64_t>(fz);
    double sum = 0;
    for (int corner = 0; corner < 8; ++corner) {
        const int dx = corner & 1, dy = corner >> 1 & 1, dz = corner >> 2 & 1;
        sum += (dx ? u : 1 - u) * (dy ? v : 1 - v) * (dz ? w : 1 - w) * lattice(x + dx, y + dy, z + dz, seed);
    }
    return sum;
}

// Octaves of value noise from frequency up, each half as strong: 0 to 1.
inline double fractal(const Vec3& p, double frequency, int octaves, uint64_t seed)
{
    double sum = 0, weight = 0, strength = 1;
    for (int octave = 0; octave < octaves; ++octave, frequency *= 2, strength /= 2) {
        sum += strength * valueNoise(frequency * p, seed + static_cast<uint64_t>(octave));
        weight += strength;
    }
    return sum / weight;
}
