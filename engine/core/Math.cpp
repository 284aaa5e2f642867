/*
 * Implements rotation arithmetic and the hex form of colours. Euler combines three AngleAxis turns
 * and ToEuler undoes them; Rotate and ToEuler expect unit quaternions, which AngleAxis yields up
 * to rounding.
 */
#include "engine/core/Math.h"

#include <cstdio>

namespace engine {

Quat Quat::AngleAxis(float degrees, Vec3 axis) {
    float len = axis.Length();
    // A zero axis has no direction, and normalising it would divide by zero.
    if (len <= 0) return Identity();
    axis = axis / len;
    float half = degrees * kDeg2Rad * 0.5f;
    float s = std::sin(half);
    return {axis.x * s, axis.y * s, axis.z * s, std::cos(half)};
}

Quat Quat::Euler(Vec3 d) {
    // Z first, then X, then Y: q = qy * qx * qz.
    return AngleAxis(d.y, {0, 1, 0}) * AngleAxis(d.x, {1, 0, 0}) * AngleAxis(d.z, {0, 0, 1});
}

// Hamilton product: a * b turns by b first, then by a.
Quat Quat::operator*(const Quat& o) const {
    return {w * o.x + x * o.w + y * o.z - z * o.y, w * o.y - x * o.z + y * o.w + z * o.x,
            w * o.z + x * o.y - y * o.x + z * o.w, w * o.w - x * o.x - y * o.y - z * o.z};
}

Vec3 Quat::Rotate(Vec3 v) const {
    // v' = q v q^-1, expanded.
    Vec3 u{x, y, z};
    auto cross = [](Vec3 a, Vec3 b) {
        return Vec3{a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
    };
    // For 90 degrees about z and v = (1, 0, 0), t is (0, 1.414, 0); t * w adds (0, 1, 0) and
    // cross(u, t) adds (-1, 0, 0), which gives (0, 1, 0).
    Vec3 t = cross(u, v) * 2.f;
    return v + t * w + cross(u, t);
}

static float Wrap360(float deg) {
    float r = std::fmod(deg, 360.f);
    // fmod keeps the sign of its input, so -90 is still -90 here and becomes 270.
    if (r < 0) r += 360.f;
    if (r >= 359.9995f) r = 0;  // keep round trips of 0 from reading as 360
    return r;
}

Vec3 Quat::ToEuler() const {
    // Inverse of Euler() for the Z-X-Y order.
    float sinX = 2.f * (w * x - y * z);
    float ex;
    // Near a pitch of 90 or -90 degrees yaw and roll turn about the same axis, so roll is set to 0
    // and yaw takes up both. This also keeps values that rounding pushed past 1 away from asin.
    if (std::fabs(sinX) >= 0.99999f) {
        ex = std::copysign(90.f, sinX);
        float ey = std::atan2(2.f * (w * y - x * z), 1.f - 2.f * (y * y + z * z)) * kRad2Deg;
        return {Wrap360(ex), Wrap360(ey), 0};
    }
    ex = std::asin(sinX) * kRad2Deg;
    float ey = std::atan2(2.f * (w * y + x * z), 1.f - 2.f * (x * x + y * y)) * kRad2Deg;
    float ez = std::atan2(2.f * (w * z + x * y), 1.f - 2.f * (x * x + z * z)) * kRad2Deg;
    return {Wrap360(ex), Wrap360(ey), Wrap360(ez)};
}

bool Color::TryParseHex(std::string_view t, Color& out) {
    if (!t.empty() && t.front() == '#') t.remove_prefix(1);
    if (t.size() != 6 && t.size() != 8) return false;
    // "#FF8000" gives 255, 128, 0, and alpha stays 255 because only three pairs are read. A bad
    // digit returns before out is touched.
    unsigned v[4] = {0, 0, 0, 255};
    for (size_t i = 0; i < t.size() / 2; ++i) {
        unsigned byte = 0;
        for (int k = 0; k < 2; ++k) {
            char c = t[i * 2 + k];
            unsigned d;
            if (c >= '0' && c <= '9') d = c - '0';
            else if (c >= 'a' && c <= 'f') d = c - 'a' + 10;
            else if (c >= 'A' && c <= 'F') d = c - 'A' + 10;
            else return false;
            byte = byte * 16 + d;
        }
        v[i] = byte;
    }
    out = Bytes(v[0], v[1], v[2], v[3]);
    return true;
}

std::string Color::ToHex() const {
    // Clamping keeps each channel to two digits. Rounding turns 0.5 into 127.5, then 128, written
    // as 80.
    auto byte = [](float f) { return static_cast<unsigned>(std::lround(Clamp01(f) * 255.f)); };
    char buf[16];
    std::snprintf(buf, sizeof buf, "#%02X%02X%02X%02X", byte(r), byte(g), byte(b), byte(a));
    return buf;
}

}  // namespace engine
