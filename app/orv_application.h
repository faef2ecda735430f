#ifndef ORVANE_APP_ORV_APPLICATION_H
#define ORVANE_APP_ORV_APPLICATION_H

#include <QApplication>
#include <QEvent>
#include <QPointer>

#include <vector>

// The program's application object (the tests' and benchmarks' mains make the
// same). Whose code runs is what the events being delivered say: the window
// ownership (app/device_panel.cpp) gives a window that shows without a parent to
// the panel whose objects receive the innermost of them that runs code. Every
// event of every event dispatcher passes through notify(), which keeps them, on
// each thread, at the cost of one push and one pop.
class OrvApplication : public QApplication {
    Q_OBJECT
public:
    struct Delivery {
        QPointer<QObject> receiver; // null once it was deleted
        QEvent::Type type;
    };

    OrvApplication(int &argc, char **argv);
    ~OrvApplication() override;

    bool notify(QObject *receiver, QEvent *event) override;

    // The events being delivered on the calling thread, the outermost first.
    static const std::vector<Delivery> &deliveries();
    // How many events notify() has delivered on the GUI thread so far.
    static quint64 delivered();
};

#endif
