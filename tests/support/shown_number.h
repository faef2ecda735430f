#ifndef ORVANE_TESTS_SUPPORT_SHOWN_NUMBER_H
#define ORVANE_TESTS_SUPPORT_SHOWN_NUMBER_H

// The text a widget shows for a number, in the widget's own locale, so that a
// test of a shown number holds under any locale: the runs under the foreign locale
// (tests/support/foreign_locale.h) write other digits and decimal separators.

#include <QLocale>
#include <QString>
#include <QWidget>

namespace testsupport {

// `number`, written in C ("2.50", "-3", "1200"), as `locale` writes it with as
// many decimals and, as spin boxes write their values, without a group
// separator. A text that is no C number comes back as it is.
inline QString localNumber(QLocale locale, const QString &number)
{
    bool ok = false;
    const double value = QLocale::c().toDouble(number, &ok);
    if (!ok || number.contains(QLatin1Char('e'), Qt::CaseInsensitive)) return number;
    const int point = number.indexOf(QLatin1Char('.'));
    locale.setNumberOptions(locale.numberOptions() | QLocale::OmitGroupSeparator);
    return locale.toString(value, 'f', point < 0 ? 0 : number.size() - point - 1);
}

// The same in the locale of the widget that shows it.
inline QString localNumber(const QWidget *w, const QString &number)
{
    return w ? localNumber(w->locale(), number) : number;
}

} // namespace testsupport

#endif
