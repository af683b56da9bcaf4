// Mouse drags on a photo pane, sent as the window system would send them.
#pragma once

#include "windows/capture/PhotoPane.h"

#include <QCoreApplication>
#include <QMouseEvent>

inline void sendMouse(PhotoPane& pane, QEvent::Type type, QPoint at, Qt::MouseButton button,
                      Qt::KeyboardModifiers keys) {
  // Qt reports the buttons still held after the event, so a release no longer includes its own
  // button, while press and move do.
  const Qt::MouseButtons held = type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::MouseButtons(button);
  QMouseEvent event(type, QPointF(at), QPointF(pane.mapToGlobal(at)), button, held, keys);
  QCoreApplication::sendEvent(&pane, &event);
}

// A single move goes straight to the end point. The events are delivered synchronously, so the
// frame can be checked as soon as this returns.
inline void drag(PhotoPane& pane, QPoint from, QPoint to, Qt::MouseButton button = Qt::LeftButton,
                 Qt::KeyboardModifiers keys = Qt::NoModifier) {
  sendMouse(pane, QEvent::MouseButtonPress, from, button, keys);
  sendMouse(pane, QEvent::MouseMove, to, button, keys);
  sendMouse(pane, QEvent::MouseButtonRelease, to, button, keys);
}
