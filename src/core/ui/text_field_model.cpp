// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/ui/text_field_model.h"

namespace corvelle {

TextFieldModel::TextFieldModel(QObject *parent)
    : QObject(parent)
{
}

QString TextFieldModel::selectedText() const
{
    return _text.mid(selectionStart(), selectionEnd() - selectionStart());
}

void TextFieldModel::setText(const QString &text)
{
    setState(text, int(text.size()), int(text.size()));
}

void TextFieldModel::setCursorPosition(int position)
{
    setState(_text, position, position);
}

void TextFieldModel::setSelection(int anchor, int cursor)
{
    setState(_text, anchor, cursor);
}

void TextFieldModel::setState(const QString &text, int anchor, int cursor)
{
    const int length = int(text.size());
    anchor = qBound(0, anchor, length);
    cursor = qBound(0, cursor, length);
    const bool textDiffers = text != _text;
    if (!textDiffers && anchor == _anchor && cursor == _cursor)
        return;
    _text = text;
    _anchor = anchor;
    _cursor = cursor;
    if (textDiffers)
        Q_EMIT textChanged(_text);
    Q_EMIT changed();
}

} // namespace corvelle
