// The distance map: coverage to an edge-accurate distance field with the edtaa3 transform, which
// estimates each edge pixel's sub-pixel distance from its coverage and gradient and propagates the
// nearest edge pixel over the image in alternating sweeps until nothing improves.
#include "engine/scene/DistanceMap.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstddef>

namespace kovra {
namespace {

constexpr double kFarAway = 1e6;
// Less than this is no improvement, so that the sweeps end.
constexpr double kImprovement = 1e-3;
constexpr double kSqrt2 = 1.4142136;

// A neighbour's position relative to the pixel (y grows downwards).
struct Step {
    int dx;
    int dy;
};

// The image being transformed and its working arrays, all width × height.
class DistanceTransform {
public:
    DistanceTransform(const std::vector<double>& image, int width, int height)
        : _image(image), _width(width), _height(height), _count(static_cast<std::size_t>(width) * height),
          _gradientX(_count, 0.0), _gradientY(_count, 0.0), _offsetX(_count, 0), _offsetY(_count, 0),
          _distance(_count, 0.0) {
        computeGradient();
    }

    // The distance of every pixel to the nearest edge of the coverage; negative inside.
    const std::vector<double>& run() {
        initialiseDistances();
        for (bool changed = true; changed;) {
            const bool down = sweepDown();
            const bool up = sweepUp();
            changed = down || up;
        }
        return _distance;
    }

private:
    std::size_t index(int x, int y) const { return static_cast<std::size_t>(y) * _width + x; }

    // Normalised gradients of the interior pixels that lie on an edge (coverage strictly between 0
    // and 1), from their 3 × 3 neighbourhood.
    void computeGradient() {
        for (int y = 1; y < _height - 1; ++y) {
            for (int x = 1; x < _width - 1; ++x) {
                const std::size_t k = index(x, y);
                if (_image[k] <= 0.0 || _image[k] >= 1.0) {
                    continue;
                }
                const auto at = [&](int dx, int dy) {
                    return _image[index(x + dx, y + dy)];
                };
                double gx =
                    -at(-1, -1) - kSqrt2 * at(-1, 0) - at(-1, 1) + at(1, -1) + kSqrt2 * at(1, 0) + at(1, 1);
                double gy =
                    -at(-1, -1) - kSqrt2 * at(0, -1) - at(1, -1) + at(-1, 1) + kSqrt2 * at(0, 1) + at(1, 1);
                const double length = std::sqrt(gx * gx + gy * gy);
                if (length > 0.0) {
                    gx /= length;
                    gy /= length;
                }
                _gradientX[k] = gx;
                _gradientY[k] = gy;
            }
        }
    }

    // The distance from a pixel's centre to the edge through it, estimated from its coverage and the
    // edge's direction.
    static double edgeDistance(double gx, double gy, double coverage) {
        if (gx == 0.0 || gy == 0.0) {
            return 0.5 - coverage;
        }
        const double length = std::sqrt(gx * gx + gy * gy);
        gx = std::fabs(gx / length);
        gy = std::fabs(gy / length);
        if (gx < gy) {
            std::swap(gx, gy);
        }
        const double a1 = 0.5 * gy / gx;
        if (coverage < a1) {
            return 0.5 * (gx + gy) - std::sqrt(2.0 * gx * gy * coverage);
        }
        if (coverage < 1.0 - a1) {
            return (0.5 - coverage) * gx;
        }
        return -0.5 * (gx + gy) + std::sqrt(2.0 * gx * gy * (1.0 - coverage));
    }

    // The distance of a pixel whose nearest edge pixel lies (offsetX, offsetY) before it.
    double distanceVia(std::size_t pixel, int offsetX, int offsetY) const {
        const auto closest = static_cast<std::size_t>(static_cast<std::ptrdiff_t>(pixel) - offsetX -
                                                      static_cast<std::ptrdiff_t>(offsetY) * _width);
        const double coverage = std::clamp(_image[closest], 0.0, 1.0);
        if (coverage == 0.0) {
            return kFarAway;
        }
        const double between =
            std::sqrt(static_cast<double>(offsetX) * offsetX + static_cast<double>(offsetY) * offsetY);
        const double edge = between == 0.0 ? edgeDistance(_gradientX[closest], _gradientY[closest], coverage)
                                           : edgeDistance(offsetX, offsetY, coverage);
        return between + edge;
    }

    void initialiseDistances() {
        for (std::size_t k = 0; k < _count; ++k) {
            _offsetX[k] = _offsetY[k] = 0;
            if (_image[k] <= 0.0) {
                _distance[k] = kFarAway;
            } else if (_image[k] < 1.0) {
                _distance[k] = edgeDistance(_gradientX[k], _gradientY[k], _image[k]);
            } else {
                _distance[k] = 0.0;
            }
        }
    }

    // Takes the neighbour's nearest edge pixel when it is nearer than the pixel's own.
    bool tryNeighbour(int x, int y, Step step) {
        const int nx = x + step.dx;
        const int ny = y + step.dy;
        if (nx < 0 || nx >= _width || ny < 0 || ny >= _height) {
            return false;
        }
        const std::size_t pixel = index(x, y);
        const std::size_t neighbour = index(nx, ny);
        const int offsetX = _offsetX[neighbour] - step.dx;
        const int offsetY = _offsetY[neighbour] - step.dy;
        const double distance = distanceVia(pixel, offsetX, offsetY);
        if (distance >= _distance[pixel] - kImprovement) {
            return false;
        }
        _offsetX[pixel] = offsetX;
        _offsetY[pixel] = offsetY;
        _distance[pixel] = distance;
        return true;
    }

    template <std::size_t N> bool tryNeighbours(int x, int y, const std::array<Step, N>& steps) {
        if (_distance[index(x, y)] <= 0.0) {
            return false;
        }
        bool changed = false;
        for (const Step step : steps) {
            changed |= tryNeighbour(x, y, step);
        }
        return changed;
    }

    // Rows from the second downwards: from the left and above, then back from the right.
    bool sweepDown() {
        static constexpr std::array<Step, 4> kFromAbove = {Step{-1, 0}, Step{-1, -1}, Step{0, -1},
                                                           Step{1, -1}};
        static constexpr std::array<Step, 1> kFromRight = {Step{1, 0}};
        bool changed = false;
        for (int y = 1; y < _height; ++y) {
            for (int x = 0; x < _width; ++x) {
                changed |= tryNeighbours(x, y, kFromAbove);
            }
            for (int x = _width - 2; x >= 0; --x) {
                changed |= tryNeighbours(x, y, kFromRight);
            }
        }
        return changed;
    }

    // Rows from the second last upwards: from the right and below, then back from the left.
    bool sweepUp() {
        static constexpr std::array<Step, 4> kFromBelow = {Step{1, 0}, Step{1, 1}, Step{0, 1}, Step{-1, 1}};
        static constexpr std::array<Step, 1> kFromLeft = {Step{-1, 0}};
        bool changed = false;
        for (int y = _height - 2; y >= 0; --y) {
            for (int x = _width - 1; x >= 0; --x) {
                changed |= tryNeighbours(x, y, kFromBelow);
            }
            for (int x = 1; x < _width; ++x) {
                changed |= tryNeighbours(x, y, kFromLeft);
            }
        }
        return changed;
    }

    const std::vector<double>& _image;
    int _width;
    int _height;
    std::size_t _count;
    std::vector<double> _gradientX;
    std::vector<double> _gradientY;
    std::vector<int> _offsetX; // from the pixel back to its nearest edge pixel
    std::vector<int> _offsetY;
    std::vector<double> _distance;
};

std::vector<double> distancesTo(const std::vector<double>& image, int width, int height) {
    std::vector<double> distances = DistanceTransform(image, width, height).run();
    for (double& distance : distances) {
        distance = std::max(distance, 0.0);
    }
    return distances;
}

} // namespace

std::vector<unsigned char> makeDistanceMap(const unsigned char* coverage, int width, int height) {
    if (coverage == nullptr || width <= 0 || height <= 0) {
        return {};
    }
    const int mapWidth = width + 2 * kDistanceMapSpread;
    const int mapHeight = height + 2 * kDistanceMapSpread;
    const std::size_t count = static_cast<std::size_t>(mapWidth) * mapHeight;
    // The glyph in the middle, with the spread on all four sides.
    std::vector<double> image(count, 0.0);
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            image[static_cast<std::size_t>(y + kDistanceMapSpread) * mapWidth + x + kDistanceMapSpread] =
                coverage[static_cast<std::size_t>(y) * width + x] / 255.0;
        }
    }
    const std::vector<double> outside = distancesTo(image, mapWidth, mapHeight);
    for (double& value : image) {
        value = 1.0 - value;
    }
    const std::vector<double> inside = distancesTo(image, mapWidth, mapHeight);

    std::vector<unsigned char> map(count);
    for (std::size_t k = 0; k < count; ++k) {
        map[k] = static_cast<unsigned char>(std::clamp(128.0 - (outside[k] - inside[k]) * 16.0, 0.0, 255.0));
    }
    return map;
}

} // namespace kovra
