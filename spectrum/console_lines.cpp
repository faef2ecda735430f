/*
 * Sends plain text to the console as escaped HTML.
 */
#include "spectrum/console_lines.h"

#include "app/console.h"

#include <QRegularExpression>

namespace spectrum_detail {

void consoleLine(const char *channel, const QString &text)
{
    static const QRegularExpression leadingNumber(QStringLiteral("^\\s*[+-]?\\d+:"));
    QString html = Console::escape(text);
    // The empty span shows nothing but keeps the number from being the first thing in the line.
    if (leadingNumber.match(text).hasMatch()) html.prepend(QStringLiteral("<span></span>"));
    Console::log(channel, html);
}

} // namespace spectrum_detail
