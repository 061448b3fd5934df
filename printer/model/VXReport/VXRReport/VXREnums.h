#pragma once
// Codes of template objects and sections. Each has a fixed 32-bit storage:
// templates may carry any code, and values are stored as read.

// Alignment bits of the printed text, as the print layer reads them.
enum VXAlignEnum : int {
    VXAlignLeft = 0x01,
    VXAlignHCenter = 0x02,
    VXAlignRight = 0x04,
    VXAlignJustify = 0x08,
    VXAlignTop = 0x10,
    VXAlignVCenter = 0x20,
    VXAlignBottom = 0x40,
    VXAlignLeftTop = 0x11
};

enum VXShapeEnum : int {
    VXShapeRectangle = 0,   // a box with border lines
    VXShapeRoundRect = 1,
    VXShapeEllipse = 2,
    VXShapeLine = 3
};

// Bit 1: break before; bit 2: break after.
enum VXRPageBreakEnum : int {
    VXRPageBreakNone = 0,
    VXRPageBreakBefore = 1,
    VXRPageBreakAfter = 2,
    VXRPageBreakBoth = 3
};

// Page header/footer display: 1 and 3 leave it out on the first page, 2 and 3
// on the last page.
enum VXRPageHFDisplay : int {
    VXRPageHFAll = 0,
    VXRPageHFNotFirst = 1,
    VXRPageHFNotLast = 2,
    VXRPageHFNotFirstNotLast = 3
};

// Table pagination mode; values above 0 go to the table object of each page.
enum VXRPaginationEnum : int {
    VXRPaginationNone = 0
};
