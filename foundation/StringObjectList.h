// A string list whose entries carry an object slot: an integer of flags (selection lists) or a
// shared object (history lists). The object goes when its last holder drops it.
#pragma once

#include <QList>
#include <QString>
#include <QStringList>
#include <QVariant>

struct TStringObject
{
    QString Text;
    QVariant Object;
};

class TStringObjectList : public QList<TStringObject>
{
public:
    using QList<TStringObject>::QList;

    static TStringObjectList FromStrings(const QStringList &strings)
    {
        TStringObjectList list;
        for (const QString &s : strings)
            list.append({s, QVariant()});
        return list;
    }
    QStringList Strings() const
    {
        QStringList out;
        for (const TStringObject &e : *this)
            out.append(e.Text);
        return out;
    }
    void Add(const QString &text, const QVariant &object = QVariant()) { append({text, object}); }
    // The object as an integer value (0 when there is none).
    qint64 IntObject(int index) const { return at(index).Object.toLongLong(); }
};
