// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QtGlobal>
#include <QString>

#include <mutex>
#include <string>
#include <vector>

namespace corvelle::testing {

/// Collects what goes through Qt's message handler (qCritical and friends) while it exists,
/// instead of writing it to the console. Messages may come from any thread (the TDLib receive
/// thread warns of what it drops).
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
        _previousHandler = qInstallMessageHandler(&MessageCapture::_handle);
    }
    ~MessageCapture()
    {
        qInstallMessageHandler(_previousHandler);
        _current = _outer;
    }
    MessageCapture(const MessageCapture &) = delete;
    MessageCapture &operator=(const MessageCapture &) = delete;

    std::vector<Message> messages() const
    {
        std::lock_guard lock(_mutex);
        return _messages;
    }

private:
    static void _handle(QtMsgType type, const QMessageLogContext &, const QString &text)
    {
        if (_current) {
            std::lock_guard lock(_current->_mutex);
            _current->_messages.push_back({type, text.toStdString()});
        }
    }

    inline static MessageCapture *_current = nullptr;
    MessageCapture *_outer;
    QtMessageHandler _previousHandler = nullptr;
    mutable std::mutex _mutex;
    std::vector<Message> _messages;
};

} // namespace corvelle::testing
