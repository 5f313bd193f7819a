// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// The window's controls as one table: what each is, where it sits and what it shows.
// Positions and sizes are in twips (1/1440 inch) relative to the container.

#include <pennarow/track_info.h>

#include <span>
#include <string_view>

namespace pennarow {

enum class ControlKind { FileList, FolderList, DriveList, Button, Frame, Label, TextBox };

struct ControlDef {
    std::string_view name; // objectName; an index in brackets becomes "_n": lblLabel_4
    ControlKind kind;
    std::string_view container; // empty: the window itself
    int left, top, width, height;
    std::string_view caption; // caption of a button, frame or label
    int limit = 0;            // typing limit of a text box; 0 for none
    bool readOnly = false;
    bool multiLine = false;
};

inline constexpr int kClientWidthTwips = 5745;
inline constexpr int kClientHeightTwips = 7530;
inline constexpr int kTwipsPerInch = 1440;

// The status line, in the window: beside the Lap Time frame, below Track Data.
inline constexpr int kStatusLeftTwips = 2520;
inline constexpr int kStatusTopTwips = 4530;
inline constexpr int kStatusWidthTwips = 3135;
inline constexpr int kStatusHeightTwips = 885;

// Containers come before the controls they hold.
std::span<const ControlDef> ControlTable();

// The order in which Tab moves the focus, by control name.
std::span<const std::string_view> FocusOrder();

// The width in twips that a label's or button's caption may take: a button's own width; for a
// label, up to the next control on its right in the same container, or else to the
// container's inner edge.
int CaptionRoomTwips(const ControlDef& control);

// Twips to pixels at a screen's logical dots per inch, rounded to the nearest pixel.
int TwipsToPixels(int twips, double dotsPerInch);

// The name of the box that shows a field ("txtName", "lblAuthor", "txtMisc").
std::string_view FieldBoxName(Field field);

} // namespace pennarow
