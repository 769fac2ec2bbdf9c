/*
 * Turns a header's column order, widths and visibility into a comma-separated text keyed by column
 * name, and applies such a text back to a header. save() walks the columns in the order shown;
 * restore() moves each named column into the next leading place. namesMarked() is the parser
 * shared by hiddenNames() and shownNames().
 */
#include "ui/columnlayout.h"

#include <QHeaderView>

namespace norvik::regist {

ColumnLayout::ColumnLayout(QStringList names) : m_names(std::move(names)) { }

QString ColumnLayout::save(const QHeaderView &header, const QStringList &hidden) const
{
    QStringList entries;
    // Walking by visual index writes the columns in the order the operator sees them; sections
    // beyond the known names are skipped.
    for (int visual = 0; visual < header.count(); ++visual) {
        const int logical = header.logicalIndex(visual);
        if (logical < 0 || logical >= m_names.size())
            continue;
        // A hidden section has no width to keep (Qt reports 0): it is shown again at its default.
        if (header.isSectionHidden(logical))
            entries << QLatin1Char('!') + m_names.at(logical);
        else
            entries << m_names.at(logical) + QLatin1Char(':')
                            + QString::number(header.sectionSize(logical));
    }
    // Extra hidden names go after the header's own entries, each only once. For example,
    // "!firmware" is not added again when the header already wrote it.
    for (const QString &name : hidden) {
        const QString entry = QLatin1Char('!') + name;
        if (!entries.contains(entry))
            entries << entry;
    }
    return entries.join(QLatin1Char(','));
}

namespace {

QStringList namesMarked(const QString &layout, bool hidden)
{
    QStringList names;
    for (const QString &raw : layout.split(QLatin1Char(','), Qt::SkipEmptyParts)) {
        QString entry = raw.trimmed();
        // An entry is taken only when its '!' mark matches the kind asked for.
        if (entry.startsWith(QLatin1Char('!')) != hidden)
            continue;
        if (hidden)
            entry.remove(0, 1);
        // Only the part before ':' is the name, so a width is dropped: "ip:110" gives "ip".
        const QString name = entry.section(QLatin1Char(':'), 0, 0);
        if (!name.isEmpty() && !names.contains(name))
            names << name;
    }
    return names;
}

} // namespace

QStringList ColumnLayout::hiddenNames(const QString &layout)
{
    return namesMarked(layout, true);
}

QStringList ColumnLayout::shownNames(const QString &layout)
{
    return namesMarked(layout, false);
}

bool ColumnLayout::restore(QHeaderView &header, const QString &layout) const
{
    // placed is the next leading visual position to fill.
    int placed = 0;
    for (const QString &raw : layout.split(QLatin1Char(','), Qt::SkipEmptyParts)) {
        QString entry = raw.trimmed();
        const bool hidden = entry.startsWith(QLatin1Char('!'));
        if (hidden)
            entry.remove(0, 1);
        const QString name = entry.section(QLatin1Char(':'), 0, 0);
        bool ok = false;
        // A missing or non-numeric width leaves ok false, and the section keeps its current size.
        const int width = entry.section(QLatin1Char(':'), 1, 1).toInt(&ok);
        const int logical = m_names.indexOf(name);
        // Names the model does not know, and columns the header lacks, are skipped.
        if (logical < 0 || logical >= header.count())
            continue;
        const int visual = header.visualIndex(logical);
        // Each named column takes the next place; a name given twice keeps its first place.
        if (visual < placed)
            continue;
        // For "ip:110,name:120", ip is moved to visual position 0 and name to position 1; the
        // columns not named follow after them.
        header.moveSection(visual, placed++);
        if (ok && width > 0)
            header.resizeSection(logical, width);
        header.setSectionHidden(logical, hidden);
    }
    // A text whose entries all fail to match leaves the header unchanged and returns false.
    return placed > 0;
}

} // namespace norvik::regist
