// The graph's picture after every step of a few scenes, pixel for pixel (no
// tolerance) beside reference grabs of the same steps, made by the graph when it
// still drew everything anew on every paint (golden/graph/<scene>_<step>.png).
// Keeping the picture between paints must not change a pixel of what is drawn.
// After every step the kept graph's grab is also the grab of a new graph brought
// to the same state at once (nothing kept yet): the scenes pan while zoomed, so a
// kept backdrop or row whose key misses what a pan changes shows a stale axis or
// outline here. The pan steps have no reference grab of their own; the pan back
// to where the zoom began is that step's reference again. A scale step works
// from the scale the last paint showed, so the new graph paints once before it.
//
// With ORVANE_GRAPH_GRABS set to a folder the test writes its grabs there
// instead of comparing them: how the references were made.

#include "tests/spectrum/graph_test_util.h"

#include <QDir>
#include <QHash>
#include <QImage>
#include <QSize>
#include <QString>
#include <QTest>
#include <QVector>

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <memory>
#include <utility>
#include <vector>

namespace {

// A falling background with lines and a noise that differs from seed to seed,
// the same on every machine.
QVector<int> counts(int channels, int seed, int scale = 1)
{
    QVector<int> v(channels);
    for (int i = 0; i < channels; ++i) {
        const double ch = i * 1024.0 / channels;
        double y = 5000 * std::exp(-ch / 70.0) + 400 * std::exp(-ch / 350.0) + 5;
        for (double line : {186.0, 220.0, 443.0, 487.0, 870.0}) {
            const double z = (ch - line) / (0.07 * line + 4);
            y += 2000.0 / (1 + seed % 10) * std::exp(-2.77 * z * z);
        }
        const unsigned h = (unsigned(i) * 2654435761u) ^ (unsigned(seed) * 40503u);
        v[i] = static_cast<int>(y * scale * (0.75 + 0.5 * double((h >> 8) % 1000) / 1000.0));
    }
    return v;
}

QVector<int> signedCounts(int channels, int seed)
{
    QVector<int> v(channels);
    for (int i = 0; i < channels; ++i) {
        const unsigned h = (unsigned(i) * 2246822519u) ^ (unsigned(seed) * 3266489917u);
        v[i] = int((h >> 7) % 2000) - 1000;
    }
    return v;
}

struct Scene {
    const char *name;
    int channels;
    QSize size;
    bool log;
    bool signedValues;
};

typedef std::function<void(specGraphWidget *)> Action;

struct Step {
    template <class F>
    Step(F f, bool ownReference = true, int same = -1, bool fromShown = false)
        : act(std::move(f)), reference(ownReference), sameAs(same), afterPaint(fromShown)
    {}
    Action act;
    bool reference;  // has a reference grab of its own (the next number)
    int sameAs;      // or else draws what the reference of that number shows
    bool afterPaint; // works from what the last paint showed (a scale step)
};

std::vector<Step> stepsOf(const Scene &c)
{
    const int n = c.channels;
    std::vector<Step> steps;
    steps.push_back([c, n](specGraphWidget *g) {
        for (int s = 0; s < GRAPH_SLOTS; ++s) {
            g->liveData(1000, 1000, counts(n, s), s);
            g->spectEnable(s, 1);
        }
        if (c.log) g->scaleLog();
        if (c.signedValues) {
            g->liveData(1, 1, signedCounts(n, 1), 0);
            g->setNegativeValues(1);
        }
        g->displayGraph();
    });
    // Live updates of the current slot, then of others.
    steps.push_back([n](specGraphWidget *g) { g->liveData(1000, 1000, counts(n, 20), 0); });
    steps.push_back([n](specGraphWidget *g) { g->liveData(1000, 1000, counts(n, 21), 0); });
    steps.push_back([n](specGraphWidget *g) {
        g->liveData(1000, 1000, counts(n, 30), 4);
        g->liveData(1000, 1000, counts(n, 31), 7);
        g->displayGraph();
    });
    // A slot ten times higher: the y axis changes.
    steps.push_back([n](specGraphWidget *g) {
        g->liveData(1000, 1000, counts(n, 50, 10), 2);
        g->displayGraph();
    });
    steps.push_back([](specGraphWidget *g) {
        g->spectEnable(3, 0);
        g->displayGraph();
    });
    steps.push_back([n](specGraphWidget *g) { graphtest::setTwoPeaks(g, n, 661.7f); });
    steps.push_back([n](specGraphWidget *g) {
        g->setCalibLines({100, 1000}, {n / 3, n / 2});
        g->liveData(1000, 1000, counts(n, 60), 0);
    });
    steps.push_back([n](specGraphWidget *g) {
        g->zoomStart = n / 4;
        g->zoomEnd = n / 4 + n / 8;
        g->displayGraph();
    });
    steps.push_back([n](specGraphWidget *g) { g->liveData(1000, 1000, counts(n, 62), 0); });
    // Panned as the scroll bar pans (the same width, another start), then back.
    steps.push_back({[n](specGraphWidget *g) { g->setPosition(float(n / 4 + n / 20)); }, false});
    steps.push_back({[n](specGraphWidget *g) { g->setPosition(float(n / 4 - n / 10)); }, false});
    steps.push_back({[n](specGraphWidget *g) { g->setPosition(float(n / 4)); }, false, 9});
    steps.push_back([](specGraphWidget *g) {
        g->zoomFull();
        g->scaleEnergy();
    });
    steps.push_back({[](specGraphWidget *g) {
                         g->scaleLog();
                         g->scaleUp();
                     },
                     true, -1, true});
    steps.push_back([n](specGraphWidget *g) {
        g->liveData(1000, 1000, counts(n, 63), 0);
        g->autoScale();
        g->setXCaption(QStringLiteral("keV"), 0);
        g->displayGraph();
    });
    steps.push_back([c](specGraphWidget *g) { g->resize(c.size.width() - 60, c.size.height() + 20); });
    steps.push_back([n](specGraphWidget *g) {
        for (int s = 1; s < GRAPH_SLOTS; ++s) g->spectEnable(s, 0);
        g->liveData(1000, 1000, counts(n, 65), 0);
        g->displayGraph();
    });
    return steps;
}

// The grab with a table of its own colours when it has few enough (the file is
// far smaller, and every pixel keeps its colour).
QImage indexed(const QImage &image)
{
    QVector<QRgb> colours;
    QHash<QRgb, bool> seen;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) {
            const QRgb c = image.pixel(x, y);
            if (seen.contains(c)) continue;
            seen.insert(c, true);
            colours << c;
            if (colours.size() > 256) return image;
        }
    return image.convertToFormat(QImage::Format_Indexed8, colours, Qt::ThresholdDither | Qt::AvoidDither);
}

TEST(GraphReference, EveryStepDrawsTheReferenceGrab)
{
    const Scene scenes[] = {
        {"log4096", 4096, QSize(520, 240), true, false},      {"linear1024", 1024, QSize(480, 200), false, false},
        {"log1024small", 1024, QSize(320, 140), true, false}, {"signed1024", 1024, QSize(420, 200), false, true},
        {"log16001", 16001, QSize(480, 220), true, false},    {"wide200", 200, QSize(400, 200), true, false},
    };
    const QString out = qEnvironmentVariable("ORVANE_GRAPH_GRABS");
    const QString golden = QStringLiteral(ORVANE_GOLDEN_DIR);
    if (!out.isEmpty()) ASSERT_TRUE(QDir().mkpath(out));
    for (const Scene &c : scenes) {
        const auto graph = [&c]() {
            auto g = std::make_unique<specGraphWidget>(nullptr, 1, c.channels, c.signedValues, true);
            g->resize(c.size);
            g->show();
            EXPECT_TRUE(QTest::qWaitForWindowExposed(g.get()));
            return g;
        };
        auto g = graph();
        const std::vector<Step> steps = stepsOf(c);
        int references = 0;
        for (size_t i = 0; i < steps.size(); ++i) {
            steps[i].act(g.get());
            const QImage drawn = graphtest::render(g.get());
            auto anew = graph();
            for (size_t j = 0; j <= i; ++j) {
                if (steps[j].afterPaint) graphtest::render(anew.get());
                steps[j].act(anew.get());
            }
            ASSERT_EQ(graphtest::differing(drawn, graphtest::render(anew.get())), 0)
                << "pixels of the kept graph that differ from a new one, " << c.name << ", step " << i;
            const int number = steps[i].reference ? references++ : steps[i].sameAs;
            if (number < 0) continue;
            const QString file =
                QStringLiteral("%1_%2.png").arg(QLatin1String(c.name)).arg(number, 2, 10, QLatin1Char('0'));
            if (!out.isEmpty()) {
                if (!steps[i].reference) continue;
                ASSERT_TRUE(indexed(drawn).save(out + QLatin1Char('/') + file)) << file.toStdString();
                continue;
            }
            QImage reference(golden + QLatin1Char('/') + file);
            ASSERT_FALSE(reference.isNull()) << file.toStdString();
            reference = reference.convertToFormat(QImage::Format_RGB32);
            ASSERT_EQ(drawn.size(), reference.size()) << file.toStdString();
            EXPECT_EQ(graphtest::differing(drawn, reference), 0) << "pixels that differ from " << file.toStdString();
        }
    }
}

} // namespace
