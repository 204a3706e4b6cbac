#include "platform/message_box.h"

#include <QMessageBox>
#include <QPushButton>

namespace kelro {
namespace {
MessageHandler& Handler()
{
    static MessageHandler handler;
    return handler;
}

MsgResult ShowReal(const MessageRequest& r)
{
    QMessageBox box(r.Parent);
    box.setWindowTitle(r.Caption);
    box.setText(r.Text);
    switch (r.Icon) {
    case MsgIcon::Information: box.setIcon(QMessageBox::Information); break;
    case MsgIcon::Warning: box.setIcon(QMessageBox::Warning); break;
    case MsgIcon::Error: box.setIcon(QMessageBox::Critical); break;
    case MsgIcon::Question: box.setIcon(QMessageBox::Question); break;
    case MsgIcon::None: break;
    }
    switch (r.Buttons) {
    case MsgButtons::Ok: box.setStandardButtons(QMessageBox::Ok); break;
    case MsgButtons::OkCancel: box.setStandardButtons(QMessageBox::Ok | QMessageBox::Cancel); break;
    case MsgButtons::YesNo: box.setStandardButtons(QMessageBox::Yes | QMessageBox::No); break;
    case MsgButtons::YesNoCancel:
        box.setStandardButtons(QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel);
        break;
    }
    QAbstractButton* help = r.Help ? box.addButton(QMessageBox::Help) : nullptr;
    // Every button of a box closes it; Help shows its topic and asks again,
    // so the answer is still the user's to give.
    for (;;) {
        const int answer = box.exec();
        if (help && box.clickedButton() == help) {
            r.Help();
            continue;
        }
        switch (answer) {
        case QMessageBox::Yes: return MsgResult::Yes;
        case QMessageBox::No: return MsgResult::No;
        case QMessageBox::Cancel: return MsgResult::Cancel;
        default: return MsgResult::Ok;
        }
    }
}
} // namespace

namespace {
QString& Caption()
{
    static QString caption;
    return caption;
}
} // namespace

void SetApplicationCaption(const QString& caption) { Caption() = caption; }
const QString& ApplicationCaption() { return Caption(); }

MsgResult ShowMessage(const MessageRequest& request)
{
    if (auto& h = Handler())
        return h(request);
    return ShowReal(request);
}

void ShowMessage(QWidget* parent, const QString& caption, const QString& text, MsgIcon icon)
{
    ShowMessage(MessageRequest{parent, caption, text, icon, MsgButtons::Ok});
}

MessageHandler SetMessageHandler(MessageHandler handler)
{
    MessageHandler previous = std::move(Handler());
    Handler() = std::move(handler);
    return previous;
}

ScopedMessageRecorder::ScopedMessageRecorder(MsgResult answer) : answer_(answer)
{
    previous_ = SetMessageHandler([this](const MessageRequest& r) {
        messages_.push_back(r);
        return answer_;
    });
}

ScopedMessageRecorder::~ScopedMessageRecorder() { SetMessageHandler(std::move(previous_)); }

} // namespace kelro
