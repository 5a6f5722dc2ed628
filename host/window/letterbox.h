// Where the 4:3 picture goes in a window of any shape: the largest 4:3 area, centred,
// the rest black bars; and back, the picture's pixel under a point of the window.
#pragma once

#include <optional>

#include "host/picture_point.h"

struct PictureRect {
    int x, y, width, height;

    bool operator==(const PictureRect&) const = default;
};

constexpr PictureRect letterbox(int window_width, int window_height)
{
    int width = window_width;
    int height = (window_width * 3 + 2) / 4;  // rounded
    if (height > window_height) {
        height = window_height;
        width = (window_height * 4 + 1) / 3;  // rounded
    }
    return {(window_width - width) / 2, (window_height - height) / 2, width, height};
}

// The pixel of a picture of that size, shown stretched over area, under point (x, y) of
// the drawing area (both in the renderer's pixels): the one whose stretched copy covers
// the point's centre, as the nearest-pixel scaling shows it. None on the bars.
constexpr std::optional<PicturePoint> picture_point(PictureRect area, int picture_width, int picture_height, int x,
                                                    int y)
{
    if (x < area.x || y < area.y || x >= area.x + area.width || y >= area.y + area.height)
        return std::nullopt;
    return PicturePoint{(2 * (x - area.x) + 1) * picture_width / (2 * area.width),
                        (2 * (y - area.y) + 1) * picture_height / (2 * area.height)};
}
