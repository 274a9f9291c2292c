// A point or vector of the walked track: three doubles, metres or their
// derivatives, with component-wise arithmetic.
#pragma once

namespace tavorin {

struct Coordinate {
    double x = 0.0;
    double y = 0.0;
    double z = 0.0;

    constexpr Coordinate() = default;
    constexpr Coordinate(double x, double y, double z) : x(x), y(y), z(z) {}
};

constexpr Coordinate operator+(const Coordinate& a, const Coordinate& b)
{
    return {a.x + b.x, a.y + b.y, a.z + b.z};
}

constexpr Coordinate operator-(const Coordinate& a, const Coordinate& b)
{
    return {a.x - b.x, a.y - b.y, a.z - b.z};
}

constexpr Coordinate operator*(const Coordinate& a, double factor)
{
    return {a.x * factor, a.y * factor, a.z * factor};
}

constexpr Coordinate operator/(const Coordinate& a, double divisor)
{
    return {a.x / divisor, a.y / divisor, a.z / divisor};
}

}  // namespace tavorin
