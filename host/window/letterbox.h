// Where the 4:3 picture goes in a window of any shape: the largest 4:3 area, centred,
// the rest black bars.
#pragma once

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
