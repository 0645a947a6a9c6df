// Keeping a window's frame (title bar and borders, drawn by the window manager) inside the work
// area of its screen.
#pragma once

#include <QPoint>
#include <QRect>

class QWidget;

// Where a window's frame goes so that it lies inside the work area (pure): unchanged when it
// does; a frame larger than the area keeps its top left corner (the title bar) inside.
QPoint FrameInsideArea(const QRect &frame, const QRect &area);

// Watches a window just shown until its frame is known (a window manager frames it after it is
// shown, and may put it where the frame leaves the screen: a position was the client area's, or
// the frame was not known when it was worked out) and moves it so that the frame lies inside the
// work area; later moves are the user's. The watch ends by itself.
void KeepFrameInWorkArea(QWidget *window);
