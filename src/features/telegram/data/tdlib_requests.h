// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "core/json/json_object.h"
#include "features/telegram/domain/tdlib_exception.h"
#include "features/telegram/domain/telegram_requests.h"

#include <optional>

namespace corvelle {

/// The request as TDLib reads it.
JsonObject encodeRequest(const TelegramRequest &request);

/// How long the request waits for TDLib's answer, or that it waits until TDLib answers: the
/// `kAnswerTimeout` that its type declares (telegram_requests.h), looked up when the program is
/// compiled.
AnswerTimeout answerTimeoutOf(const TelegramRequest &request);

/// The request's answer from TDLib's answer object. Raises a TypeError when the answer does not
/// have the form the request's answer takes.
TelegramAnswer decodeAnswer(const TelegramRequest &request, const JsonObject &answer);

/// The answer that an error of TDLib's stands for, where the request documents one (the 404 of
/// "loadChats", which says every chat is loaded); nothing when the error is a failure.
std::optional<TelegramAnswer> answerForError(const TelegramRequest &request, const TdlibException &error);

} // namespace corvelle
