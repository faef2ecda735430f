/*
 * Lays out a table above an OK button and fills it one row at a time. The constructor makes an
 * empty model with seven titled columns and hands it to the view; addLine then appends to that
 * model and the view follows. The order of the columns is set in two places, the header labels and
 * the cells array, which must agree.
 */
#include "spectrum/nuc_anal_dialog.h"

#include <QDialogButtonBox>
#include <QHeaderView>
#include <QStandardItemModel>
#include <QTableView>
#include <QVBoxLayout>

NuclideAnalDialog::NuclideAnalDialog(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("NuclideAnalDialog"));
    setWindowTitle(tr("Nuclide Analysis"));
    resize(591, 300);
    setMinimumSize(591, 300);
    m_layout = new QVBoxLayout(this);
    m_layout->setObjectName(QStringLiteral("verticalLayout"));
    m_table = new QTableView(this);
    m_table->setObjectName(QStringLiteral("table"));
    m_layout->addWidget(m_table);
    m_buttons = new QDialogButtonBox(Qt::Horizontal, this);
    m_buttons->setObjectName(QStringLiteral("buttonBox"));
    m_buttons->setStandardButtons(QDialogButtonBox::Ok);
    m_layout->addWidget(m_buttons);
    connect(m_buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(m_buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);

    m_model = new QStandardItemModel(0, 7, this);
    m_model->setHorizontalHeaderLabels({tr("Name"), tr("Type"), tr("Part of max"), tr("Part of total"), tr("Area"),
                                        tr("Dose"), tr("Peaks")});
    m_table->setModel(m_model);
}

void NuclideAnalDialog::addLine(QString name, QString type, int part_of_max, int part_of_total, float area,
                                float dose, QString peaks)
{
    const int row = m_model->rowCount();
    m_model->insertRow(row);
    // The cells are stored as finished text, so the model keeps only what is shown: a share of 45
    // becomes "45%" and an area of 12.34 becomes "12.3".
    const QVariant cells[7] = {name,
                               type,
                               QString::asprintf("%d%%", part_of_max),
                               QString::asprintf("%d%%", part_of_total),
                               QString::asprintf("%.1f", static_cast<double>(area)),
                               QString::asprintf("%.1f", static_cast<double>(dose)),
                               peaks};
    for (int c = 0; c < 7; ++c) {
        const QModelIndex index = m_model->index(row, c);
        m_model->setData(index, cells[c], Qt::EditRole);
        // The last column, the peaks, keeps the view's default alignment.
        if (c < 6) m_model->setData(index, int(Qt::AlignHCenter | Qt::AlignVCenter), Qt::TextAlignmentRole);
    }
    // Fitted again after each row, since the new one may hold the longest text so far.
    m_table->resizeColumnsToContents();
}
