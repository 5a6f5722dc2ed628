// A pixel of the picture the host shows, counted from its top left corner.
#pragma once

struct PicturePoint {
    int x, y;

    bool operator==(const PicturePoint&) const = default;
};
