#include "platform/form_position.h"

#include <QScreen>
#include <QWidget>

namespace kelro {

// A position is that of the window's client area. Qt places a client area
// the same way whether the window manager has framed the window yet or not,
// while a frame position given before the frame exists is taken as the
// client's: saving the frame and restoring it that way moved a window up and
// left by its title bar at every start.
void SaveFormPosition(QWidget* form, TStRegIni& store)
{
    if (!form) return;
    const QPoint frameToClient = form->geometry().topLeft() - form->frameGeometry().topLeft();
    QPoint frame = form->frameGeometry().topLeft();
    // A window dragged partly off the top or left is brought back, frame and
    // all, so its title bar can be reached.
    if (frame.x() < 0 || frame.y() < 0) {
        if (frame.x() < 0) frame.setX(1);
        if (frame.y() < 0) frame.setY(1);
        form->move(frame);
    }
    const QPoint client = frame + frameToClient;
    store.WriteInteger("Left", client.x());
    store.WriteInteger("Top", client.y());
}

void RestoreFormPosition(QWidget* control, TStRegIni& store)
{
    if (!control) return;
    // Nothing stored: the window manager places a new window where it sees
    // fit (placing it at 0,0 would put its title bar off the screen).
    if (!store.ValueExists("Left") && !store.ValueExists("Top")) return;
    const QRect now = control->geometry();
    const QPoint client(store.ReadInteger("Left", now.x()), store.ReadInteger("Top", now.y()));
    // Only the place changes: a window not yet shown still takes the size
    // its layout gives it.
    const bool resized = control->testAttribute(Qt::WA_Resized);
    control->setGeometry(QRect(client, now.size()));
    control->setAttribute(Qt::WA_Resized, resized);
}

void KeepOnScreen(QWidget* window)
{
    if (!window || !window->screen()) return;
    const QRect free = window->screen()->availableGeometry();
    QRect g = window->geometry();
    if (g.right() > free.right()) g.moveRight(free.right());
    if (g.bottom() > free.bottom()) g.moveBottom(free.bottom());
    if (g.left() < free.left()) g.moveLeft(free.left());
    if (g.top() < free.top()) g.moveTop(free.top());
    if (g != window->geometry())
        window->setGeometry(g);
}

} // namespace kelro
