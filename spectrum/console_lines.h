#ifndef ORVANE_SPECTRUM_CONSOLE_LINES_H
#define ORVANE_SPECTRUM_CONSOLE_LINES_H

#include <QString>

namespace spectrum_detail {

// One line of plain text on a console channel. The text is escaped (names
// and paths come from files), and a line that starts with a number and a
// colon keeps them: the logger would otherwise take the number for a
// connection number.
void consoleLine(const char *channel, const QString &text);

} // namespace spectrum_detail

#endif
