/*
 * Builds an application-modal preview window, a graph above a centred Cancel button, and shows one
 * spectrum in it at a time. The constructor has setupUi create the child widgets, and loadSpectrum
 * later fills or clears the graph among them. Cancel only hides the window, so the same graph
 * serves the next loadSpectrum.
 */
#include "wizards/spec_widget.h"

#include "device/spectrum.h"
#include "spectrum/spec_graph.h"

#include <QHBoxLayout>
#include <QPushButton>
#include <QSpacerItem>
#include <QVBoxLayout>

#include <memory>

// The form is built here rather than by uic: the graph takes constructor
// arguments a form cannot pass.
class Ui_SpecWidget {
public:
    QVBoxLayout *verticalLayout = nullptr;
    specGraphWidget *graph = nullptr;
    QHBoxLayout *horizontalLayout = nullptr;
    QPushButton *btn_cancel = nullptr;

    void setupUi(QWidget *form)
    {
        form->setObjectName(QStringLiteral("SpecWidget"));
        form->setWindowModality(Qt::ApplicationModal);
        form->resize(400, 300);
        form->setWindowTitle(QStringLiteral("Spectrum preview"));
        verticalLayout = new QVBoxLayout(form);
        verticalLayout->setObjectName(QStringLiteral("verticalLayout"));
        graph = new specGraphWidget(form, 0, 1024, false, true);
        graph->setObjectName(QStringLiteral("graph"));
        verticalLayout->addWidget(graph);
        horizontalLayout = new QHBoxLayout();
        horizontalLayout->setObjectName(QStringLiteral("horizontalLayout"));
        // Equal expanding spacers on both sides of the button keep it centred at any window width.
        horizontalLayout->addItem(new QSpacerItem(40, 20, QSizePolicy::Expanding, QSizePolicy::Minimum));
        btn_cancel = new QPushButton(form);
        btn_cancel->setObjectName(QStringLiteral("btn_cancel"));
        btn_cancel->setText(QStringLiteral("Cancel"));
        horizontalLayout->addWidget(btn_cancel);
        horizontalLayout->addItem(new QSpacerItem(40, 20, QSizePolicy::Expanding, QSizePolicy::Minimum));
        verticalLayout->addLayout(horizontalLayout);
        // Connects clicked to on_btn_cancel_clicked through the object name "btn_cancel", so it
        // must run after the names are set; renaming the slot or the object alone breaks Cancel
        // without a compile error.
        QMetaObject::connectSlotsByName(form);
    }
};

SpecWidget::SpecWidget(QWidget *parent) : QWidget(parent), ui(new Ui_SpecWidget) { ui->setupUi(this); }

// Frees only the struct of pointers; the widgets are children of this window and go with it.
SpecWidget::~SpecWidget() { delete ui; }

specGraphWidget *SpecWidget::graph() const { return ui->graph; }

void SpecWidget::loadSpectrum(QVector<int> *spect)
{
    if (!spect || spect->isEmpty()) {
        ui->graph->clearData(specGraphWidget::SPECTRA | specGraphWidget::PEAKS | specGraphWidget::OVERLAYS);
        return;
    }
    auto s = std::make_shared<Spectrum>(*spect, 0u, 0u, 0u, 0u, 0.0f);
    ui->graph->showSpectrum(0, s, nullptr);
}

void SpecWidget::on_btn_cancel_clicked() { hide(); }
