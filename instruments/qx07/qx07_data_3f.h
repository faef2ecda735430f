#ifndef ORVANE_INSTRUMENTS_QX07_QX07_DATA_3F_H
#define ORVANE_INSTRUMENTS_QX07_QX07_DATA_3F_H

#include "instruments/qx07/qx07_3f.h"
#include "instruments/qx07/qx07_source.h"

#include <QByteArray>
#include <QWidget>

#include <memory>

class P3Protocol;
class P13Protocol;
class SpecPan;
class Ui_qx07Data3f;

// The page "3 Frequencies Scanner" of a QX-07 record: the rows of a
// three-frequency measurement on the left, and for the row clicked the samples
// of its sequences with their trigger states and positions, and the
// susceptibility and conductivity curves. It reads the measurement from the
// instrument itself: the record file's header and the sequence files (FatFs),
// or the header and sequence parts (circle buffer).
class QX07Data3f : public QWidget {
    Q_OBJECT
public:
    explicit QX07Data3f(QWidget *parent = nullptr);
    ~QX07Data3f() override;

    void setProtocols(std::shared_ptr<P3Protocol> p3, std::shared_ptr<P13Protocol> p13);
    // The FatFs record of this id.
    void setId(int id);
    // The circle-buffer measurement with this sequence number.
    void setIdNew(int n);

    SpecPan *susceptibilityGraph() const { return graph_susc; }
    SpecPan *conductivityGraph() const { return graph_cond; }

signals:
    // A read from the instrument begins (true) or ends (false); events run meanwhile.
    void reading(bool on);

private slots:
    void on_tableRecords_cellClicked(int row, int column);

private:
    void prepareRecordsTable();
    void prepareRecordsTableNew();
    void cellClickedNew(int row, int column);
    void fillRows(const qx07::ThreeFHeader &header);
    void clearValues();
    void showSequence(const qx07::Sequence3f &sequence, bool positions);
    void showPositions(const qx07::Sequence3f &positions);
    void say(const QString &text) const;
    // The instrument's files and parts, events running between chunks.
    qx07::DeviceSource source(const qx07::Storage &storage, double version) const;

    Ui_qx07Data3f *ui;
    SpecPan *graph_susc = nullptr;
    SpecPan *graph_cond = nullptr;
    std::shared_ptr<P3Protocol> m_p3;
    std::shared_ptr<P13Protocol> m_p13;
    QByteArray hdr3F;
    qx07::ThreeFHeader m_header;
    int m_id = -1;
    int m_sequence = -1;
    int m_GroupMeas = 0;
    bool m_busy = false;
};

#endif
