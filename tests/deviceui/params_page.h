/*
 * Fills a ParamsDialog with one fixed tree of sections and rows that tests can rely on. The page
 * is a single chain of calls in which addSection() goes one level down, addParam() adds a row at
 * the current level and up() returns to the level above, so the order of the calls decides where a
 * row ends up.
 */
#ifndef ORVANE_TESTS_DEVICEUI_PARAMS_PAGE_H
#define ORVANE_TESTS_DEVICEUI_PARAMS_PAGE_H

#include "deviceui/params_dialog.h"

#include <QStringList>

// A parameter page laid out the way the instrument families build theirs: a
// "Params" section with every kind of editor and the keys the parameter file
// knows by name, and a slave board under "SlaveParams".
inline void buildPage(ParamsDialog &d)
{
    // For check boxes that switch independently. Mode A and Mode B share exclusive group 1
    // instead, and just one of them starts checked.
    const auto none = ParamsDialog::NO_GROUP;
    // About the largest finite single-precision value, used as the upper limit of rows that have
    // no narrower one.
    const double largest = 3.4028235e38;
    // Each up() closes one addSection(), so a missing or extra one moves the rows after it into
    // another section. The last two close "defaults" and "Slave", which puts "Top level" outside
    // both boards. The starting values lie within their limits and fit their decimals: 0.000125
    // needs all 6, and dpData 0 sits exactly on its maximum of 1000.
    d.addSection("Master", "Params", true)
        ->addParam("Audio volume", "audio_vol", QVariant(2), 0, 4, 0)
        ->addParam("Contrast", "contrast", QVariant(-5), -64, 64, 0)
        ->addParam("Battery type", "battery", 1u, QStringList{"NiMH", "Alkaline", "Li-ion"})
        ->addParam("Show dose", "show_dose", true, none)
        ->addParam("Dose filter length", "dose_filter_len", QVariant(7), 1, 10, 0)
        ->addParam("dpData 0", "dpdata0", QVariant(1000), 0, 1000, 0)
        ->addParam("Dose calibration", "dose_calib", QVariant(1.25), -1000000.0, 1000000.0, 2)
        ->addParam("GM dead time", "gm_dead_time", QVariant(0.000125), 0.0, 1000000.0, 6)
        ->addParam("Error mask", "error_mask", QString("0000001f"), "HHHHHHHH")
        ->addParam("BT GPS UUID", "bt_gps_uuid", QString("1a2b"), "HHHH")
        ->addParam("BT GPS address", "bt_gps_addr", QString("00:11:22:33:44:55"), "HH:HH:HH:HH:HH:HH")
        ->addParam("Device name", "device_name", QString("Field unit 7"), "")
        ->addParam("Serial number", "serial_no", QString("C1234567"), "")->readOnly()
        ->addParam("Passphrase for exit user mode", "manual_mode_passphrase", QString("open sesame"), "")->secret()
        ->addParam("Set current time", ParamsDialog::DONT_SAVE, false, none)
        ->addSection("a3", "", false)
        ->addParam("0", "a3[0]", QVariant(0.5), -100.0, 100.0, 6)
        ->up()
        ->addParam("Mode A", "mode_a", true, ParamsDialog::ExclusiveGroup(1))
        ->addParam("Mode B", "mode_b", false, ParamsDialog::ExclusiveGroup(1))
        ->up()
        ->addSection("Slave", "SlaveParams", true)
        ->addSection("defaults", false)
        ->addParam("Flags", QVariant(31), 0, 255, 0)
        ->addParam("Oscillator", QVariant(200), 0, 255, 0)
        ->addSection("Low level discriminator", ParamsDialog::DONT_SAVE, true)
        ->addParam("Segments", "LLDiscr", QVariant(1000), 0, 65535, 0)
        ->addParam("mV", "mv", QVariant(593.26), 0.0, largest, 2)->readOnly()
        ->up()
        ->addParam("Peak position of Cs137", "ppCs137", QVariant(0.53), 0.0, largest, 2)
        ->addParam("FWHM of Cs137", "fwhmCs137", QVariant(7.5), 0.0, largest, 2)
        ->addParam("Password", "Password", QString("ab12"), "HHHH")
        ->up()
        ->up()
        ->addParam("Top level", "Params.top_level", QVariant(3), 0, 10, 0);
}

#endif
