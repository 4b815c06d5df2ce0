#pragma once

#include <QtGlobal>
#include <QString>

#include <string>
#include <vector>

namespace corvelle::testing {

/// Collects what goes through Qt's message handler (qCritical and friends) while it exists,
/// instead of writing it to the console.
class MessageCapture {
public:
    struct Message {
        QtMsgType type;
        std::string text;
    };

    MessageCapture()
        : _outer(_current)
    {
        _current = this;
        _previousHandler = qInstallMessageHandler(&MessageCapture::handle);
    }
    ~MessageCapture()
    {
        qInstallMessageHandler(_previousHandler);
        _current = _outer;
    }
    MessageCapture(const MessageCapture &) = delete;
    MessageCapture &operator=(const MessageCapture &) = delete;

    const std::vector<Message> &messages() const { return _messages; }

private:
    static void handle(QtMsgType type, const QMessageLogContext &, const QString &text)
    {
        if (_current)
            _current->_messages.push_back({type, text.toStdString()});
    }

    inline static MessageCapture *_current = nullptr;
    MessageCapture *_outer;
    QtMessageHandler _previousHandler = nullptr;
    std::vector<Message> _messages;
};

} // namespace corvelle::testing
