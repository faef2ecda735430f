#ifndef ORVANE_INSTRUMENTS_COMMON_PARAMS_DEVICE_PREFERENCES_H
#define ORVANE_INSTRUMENTS_COMMON_PARAMS_DEVICE_PREFERENCES_H

// The "Preferences" dialog of the console tabs: a few rows of the tab's own at
// the top (check boxes and whole numbers, each kept under a settings key of its
// own) and, on the consoles that stabilise, the stabilisation rows the
// stabilisation dialog reads: the longest duration of one iteration of each type
// and the two smallest peak areas of each source type.
//
//     DevicePreferences prefs("BW-3x", {DevicePreferences::check("Show peaks during measurement", "measure_peaks"),
//                                       DevicePreferences::check("Save spectrum every 1s", "save_spect1s")},
//                             true);
//     if (prefs.exec()) ... prefs.value("Save spectrum every 1s") ...
//
// Everything lives in the settings group "<device class> preferences", which
// is also the dialog's title (its window size and expanded sections land
// there too). The top-level rows are stored under their keys as integers (a
// check box as 0 or 1) and nowhere else; the stabilisation rows under
// "Stabilization/Durations [s]/<type>" and "Stabilization/Search area
// criteria/<type> min1|min2", as text, with the defaults and keys of
// stabTypeSettings() (wizards/stab_dialog.h), so that they are exactly what a
// StabDialog of the same device class reads. Cancel writes no preference.

#include <QString>
#include <QVariant>
#include <QVector>

class ParamsDialog;
class QWidget;

namespace params {

class DevicePreferences {
public:
    // When a check-box row shows checked: the stored value is 1 (the tabs act
    // on 1), or any value but 0.
    enum CheckRule { CheckedWhenOne, CheckedWhenNonZero };

    struct Row {
        enum Kind { Check, Spin };
        Kind kind = Check;
        QString label;
        QString key; // in the preferences group
        int defaultValue = 0;
        int minimum = 0;
        int maximum = 1;
        CheckRule rule = CheckedWhenOne;
    };

    static Row check(const QString &label, const QString &key, CheckRule rule = CheckedWhenOne);
    // A whole number; a stored value outside the range is shown clamped.
    static Row spin(const QString &label, const QString &key, int defaultValue, int minimum, int maximum);

    DevicePreferences(const QString &deviceClass, const QVector<Row> &rows, bool stabilisation);

    // "<device class> preferences".
    static QString groupOf(const QString &deviceClass);

    // The rule the tabs act on, which a CheckedWhenOne box shows: a stored
    // value that reads as the integer 1 (not 2, not "true").
    static bool readsAsOne(const QVariant &stored);
    // Whether the key of the device class's preferences reads as 1, now.
    static bool isOn(const QString &deviceClass, const QString &key);
    QString group() const { return groupOf(m_class); }

    // Shows the dialog modally (titled "Preferences", without parent, Save or
    // Load); true when it was accepted, and the preferences written.
    bool exec();

    // A top-level row's value by label: after an accepted exec() the value
    // written (a check box 0 or 1), otherwise the value the row would show now;
    // -1 for a label that is no row.
    int value(const QString &label) const;

private:
    // The row's value from the store, as the editor shows it.
    int stored(const Row &r) const;
    void addStabilisationRows(ParamsDialog &dialog) const;

    QString m_class;
    QVector<Row> m_rows;
    bool m_stabilisation;
    QVector<int> m_accepted; // per row, once accepted
};

} // namespace params

#endif
