#ifndef ORVANE_DEVICEUI_SIMPLE_PARAMS_SERIALIZER_H
#define ORVANE_DEVICEUI_SIMPLE_PARAMS_SERIALIZER_H

#include "deviceui/params_serializer.h"

class QIODevice;

// The parameter text file: one "key = value" line per entry, keys sorted.
// A few keys are known by name: some are written in hundredths, some in
// hexadecimal, and the instruments' identity keys and every pass phrase or
// password are never written.
class SimpleParamsSerializer : public deviceui_detail::MapParamsSerializer {
public:
    SimpleParamsSerializer() = default;
    // Reads the file; an unreadable file leaves the serializer empty and says
    // why in errorString().
    explicit SimpleParamsSerializer(const QString &fileName);

    static std::shared_ptr<ParamsSerializer> createSerializer(const QString &fileName);

    // Adds the entries of a parameter text to the map.
    void read(QIODevice &device);
    void write(QIODevice &device) const;
    using MapParamsSerializer::load;
    // The value of `key`, also when the file carries it as "Params." and `key`.
    QString load(const QString &key, const QString &defaultValue) override;
    // Writes the file as a whole or not at all.
    bool saveAll(const QString &fileName) override;

    // Which rule a key falls under (letter case ignored).
    static bool isHundredthsKey(const QString &key);
    static bool isHexKey(const QString &key);
    static bool isHexTextKey(const QString &key);
    static bool isNeverWritten(const QString &key);
};

#endif
