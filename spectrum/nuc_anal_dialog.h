#ifndef ORVANE_SPECTRUM_NUC_ANAL_DIALOG_H
#define ORVANE_SPECTRUM_NUC_ANAL_DIALOG_H

// The result table of the spectrum tab's nuclide analysis: one row per
// identified nuclide with its type, shares of the largest and of the total
// area, area, dose and peaks.

#include <QDialog>
#include <QString>

class QDialogButtonBox;
class QStandardItemModel;
class QTableView;
class QVBoxLayout;

class NuclideAnalDialog : public QDialog {
    Q_OBJECT
public:
    explicit NuclideAnalDialog(QWidget *parent);

    void addLine(QString name, QString type, int part_of_max, int part_of_total, float area, float dose,
                 QString peaks);

    QStandardItemModel *model() const { return m_model; }

private:
    QVBoxLayout *m_layout;
    QTableView *m_table;
    QDialogButtonBox *m_buttons;
    QStandardItemModel *m_model;
};

#endif
