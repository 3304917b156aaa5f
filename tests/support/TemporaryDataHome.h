#pragma once

#include <QByteArray>
#include <QString>
#include <QTemporaryDir>

// Points HOME, XDG_DATA_HOME, XDG_CONFIG_HOME and TMPDIR at a fresh temporary folder for the
// life of the object, so a test never touches the user's real data.
class TemporaryDataHome {
public:
    TemporaryDataHome();
    ~TemporaryDataHome();
    TemporaryDataHome(const TemporaryDataHome &) = delete;
    TemporaryDataHome &operator=(const TemporaryDataHome &) = delete;

    QString root() const { return m_dir.path(); }
    QString dataHome() const { return m_dir.path() + QStringLiteral("/data"); }
    QString temporary() const { return m_dir.path() + QStringLiteral("/tmp"); }
    QString configHome() const { return m_dir.path() + QStringLiteral("/config"); }
    // $XDG_DATA_HOME/Tumbolt and its data.json.
    QString folder() const { return dataHome() + QStringLiteral("/Tumbolt"); }
    QString dataFile() const { return folder() + QStringLiteral("/data.json"); }

    // Whole-file helpers for the tests' own checks.
    static QByteArray read(const QString &path);
    static void write(const QString &path, const QByteArray &bytes);

private:
    QTemporaryDir m_dir;
    QByteArray m_saved[4];
    bool m_had[4] = {};
};
