#ifndef ORVANE_INSTRUMENTS_HZ8_HZ8_DATA_H
#define ORVANE_INSTRUMENTS_HZ8_HZ8_DATA_H

#include <QWidget>

#include <memory>

class P3Protocol;
class P12Protocol;

// The HZ-8's stored-record browser, the tab's "Stored data" page.
class HZ8Data : public QWidget {
    Q_OBJECT
public:
    HZ8Data(std::shared_ptr<P3Protocol> p3, std::shared_ptr<P12Protocol> p12, QWidget *parent = nullptr);
    ~HZ8Data() override;

public slots:
    // The device tab's page changed; the browser sets up its own tabs when it comes into view.
    void tabSwitched(int index);

private:
    std::shared_ptr<P3Protocol> p3;
    std::shared_ptr<P12Protocol> p12;
};

#endif
