#pragma once
// Every message box of the program goes through here, so tests can answer
// boxes without a person and offscreen runs never block.
#include <QString>
#include <functional>
#include <utility>
#include <vector>

class QWidget;

namespace kelro {

enum class MsgIcon { None, Information, Warning, Error, Question };
enum class MsgButtons { Ok, OkCancel, YesNo, YesNoCancel };
enum class MsgResult { Ok, Cancel, Yes, No };

struct MessageRequest {
    MessageRequest() = default;
    MessageRequest(QWidget* parent, QString caption, QString text, MsgIcon icon = MsgIcon::None,
                   MsgButtons buttons = MsgButtons::Ok)
        : Parent(parent), Caption(std::move(caption)), Text(std::move(text)), Icon(icon), Buttons(buttons)
    {
    }

    QWidget* Parent = nullptr;
    QString Caption;
    QString Text;
    MsgIcon Icon = MsgIcon::None;
    MsgButtons Buttons = MsgButtons::Ok;
    // Set: the box has a Help button besides, which runs this (a topic of
    // the help service) and leaves the question open.
    std::function<void()> Help;
};

using MessageHandler = std::function<MsgResult(const MessageRequest&)>;

// The caption of the program's own boxes (its title), set once at start-up.
void SetApplicationCaption(const QString& caption);
const QString& ApplicationCaption();

MsgResult ShowMessage(const MessageRequest& request);
// Convenience: an OK box.
void ShowMessage(QWidget* parent, const QString& caption, const QString& text, MsgIcon icon = MsgIcon::Information);

// Replaces the handler (tests); an empty function restores real dialogs.
// Returns the previous handler.
MessageHandler SetMessageHandler(MessageHandler handler);

// Records every box and answers with a fixed result; installs itself for its
// lifetime and restores the previous handler when destroyed.
class ScopedMessageRecorder {
public:
    explicit ScopedMessageRecorder(MsgResult answer = MsgResult::Ok);
    ~ScopedMessageRecorder();
    ScopedMessageRecorder(const ScopedMessageRecorder&) = delete;
    ScopedMessageRecorder& operator=(const ScopedMessageRecorder&) = delete;

    const std::vector<MessageRequest>& Messages() const { return messages_; }
    void SetAnswer(MsgResult answer) { answer_ = answer; }

private:
    std::vector<MessageRequest> messages_;
    MsgResult answer_;
    MessageHandler previous_;
};

} // namespace kelro
