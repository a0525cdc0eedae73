// Nested detail data sets follow their master's current row at every
// depth: after the master deletes, inserts, cancels or scrolls, each detail
// (and each detail of a detail) holds the rows of its own master's current
// row and nothing else, and the links bound to it show just those rows.

#include "platform/db/ClientDataSet.h"
#include "platform/db/DataSource.h"

#include <gtest/gtest.h>

#include <QStringList>

#include <functional>

using namespace platform::db;

QT_BEGIN_NAMESPACE
inline void PrintTo(const QStringList &list, std::ostream *os)
{
    *os << '{' << list.join(QLatin1Char(',')).toStdString() << '}';
}
QT_END_NAMESPACE

namespace {

// Cities that hold documents that hold transport units that hold seals, as
// the manifest's unloading places do.
FieldDefs cityDefs()
{
    FieldDef seals = FieldDef::of(QStringLiteral("qryLacres"), FieldType::DataSet);
    seals.children = {FieldDef::of(QStringLiteral("numero_lacre"), FieldType::String, 20)};
    FieldDef units = FieldDef::of(QStringLiteral("qryUnidades"), FieldType::DataSet);
    units.children
        = {FieldDef::of(QStringLiteral("cod_identificacao"), FieldType::String, 20), seals};
    FieldDef docs = FieldDef::of(QStringLiteral("qryDocs"), FieldType::DataSet);
    docs.children = {FieldDef::of(QStringLiteral("chave"), FieldType::String, 44), units};
    return {FieldDef::of(QStringLiteral("cidade"), FieldType::String, 20), docs};
}

// A grid's view of one data set: a window of rows read through a link
// without moving the cursor.
class Shown : public DataLink
{
public:
    Shown(DataSet &ds, const QString &fieldName)
        : m_field(fieldName)
    {
        m_source.setDataSet(&ds);
        setDataSource(&m_source);
        setBufferCount(50);
    }
    ~Shown() override { setDataSource(nullptr); }

    // The texts of the rows the link shows (none for an empty data set).
    QStringList rows()
    {
        QStringList texts;
        DataSet *ds = dataSet();
        if (!active() || ds->isEmpty())
            return texts;
        Field *f = ds->fieldByName(m_field);
        for (int i = 0; i < recordCount(); ++i) {
            setActiveRecord(i);
            texts << f->asString();
        }
        setActiveRecord(-1);
        return texts;
    }

private:
    DataSource m_source;
    QString m_field;
};

struct Tree
{
    ClientDataSet cities, docs, units, seals;

    Tree()
    {
        cities.setObjectName(QStringLiteral("cities"));
        docs.setObjectName(QStringLiteral("docs"));
        units.setObjectName(QStringLiteral("units"));
        seals.setObjectName(QStringLiteral("seals"));
        cities.createDataSet(cityDefs());
        docs.setDataSetField(cities.fieldByName(QStringLiteral("qryDocs")));
        units.setDataSetField(docs.fieldByName(QStringLiteral("qryUnidades")));
        seals.setDataSetField(units.fieldByName(QStringLiteral("qryLacres")));
        // A and B hold two documents each, C none; every document one unit
        // with one seal, named after the document.
        for (const char *city : {"A", "B", "C"}) {
            cities.appendRecord({QString::fromLatin1(city)});
            if (QLatin1String(city) == QLatin1String("C"))
                continue;
            for (int d = 1; d <= 2; ++d) {
                const QString doc = QStringLiteral("%1%2").arg(QLatin1String(city)).arg(d);
                docs.appendRecord({doc});
                units.appendRecord({QStringLiteral("u") + doc});
                seals.appendRecord({QStringLiteral("s") + doc});
            }
        }
        cities.post();
        cities.mergeChangeLog();
        cities.first();
    }

    Field *f(DataSet &ds, const char *name) { return ds.fieldByName(QLatin1String(name)); }
};

struct Operation
{
    const char *name;
    std::function<void(Tree &)> act;
    // What each level shows afterwards (its first-column texts), master first.
    QStringList cities, docs, units, seals;
    // The one data set the operation leaves editing, if any.
    std::function<DataSet *(Tree &)> editing = [](Tree &) {
        return nullptr;
    };
};

void PrintTo(const Operation &op, std::ostream *os)
{
    *os << op.name;
}

class MasterOperations : public ::testing::TestWithParam<Operation>
{
};

TEST_P(MasterOperations, EveryLevelShowsTheRowsOfItsMastersCurrentRow)
{
    const Operation &op = GetParam();
    Tree t;
    Shown cities(t.cities, QStringLiteral("cidade"));
    Shown docs(t.docs, QStringLiteral("chave"));
    Shown units(t.units, QStringLiteral("cod_identificacao"));
    Shown seals(t.seals, QStringLiteral("numero_lacre"));
    op.act(t);

    EXPECT_EQ(cities.rows(), op.cities);
    EXPECT_EQ(docs.rows(), op.docs);
    EXPECT_EQ(units.rows(), op.units);
    EXPECT_EQ(seals.rows(), op.seals);
    // The data sets themselves agree with what is shown, and below the level
    // acted on nothing is left half edited.
    const std::pair<DataSet *, const QStringList *> levels[]
        = {{&t.docs, &op.docs}, {&t.units, &op.units}, {&t.seals, &op.seals}};
    for (const auto &[detail, shown] : levels) {
        SCOPED_TRACE(detail->objectName().toStdString());
        const bool inserting = detail->state() == DataSetState::Insert;
        EXPECT_EQ(detail->recordCount() + (inserting ? 1 : 0), shown->size());
        if (detail != op.editing(t)) {
            EXPECT_EQ(detail->state(), DataSetState::Browse);
        }
    }
}

const Operation operations[] = {
    // Two levels and below: the cities are the master.
    {"DeleteCurrentCity",
     [](Tree &t) { t.cities.deleteRecord(); },
     {"B", "C"},
     {"B1", "B2"},
     {"uB1"},
     {"sB1"}},
    {"DeleteLastCity",
     [](Tree &t) {
         t.cities.locate(QStringLiteral("cidade"), QStringLiteral("B"));
         t.docs.last();
         t.cities.next();
         t.cities.deleteRecord();
     },
     {"A", "B"},
     {"B1", "B2"},
     {"uB1"},
     {"sB1"}},
    {"DeleteEveryCity", [](Tree &t) { t.cities.deleteAllRows(); }, {}, {}, {}, {}},
    {"InsertCity",
     [](Tree &t) {
         t.cities.next();
         t.docs.last();
         t.cities.insert();
     },
     {"A", "", "B", "C"},
     {},
     {},
     {}},
    {"CancelInsertedCity",
     [](Tree &t) {
         t.cities.next();
         t.docs.last();
         t.cities.append();
         t.f(t.cities, "cidade")->setAsString(QStringLiteral("D"));
         t.docs.appendRecord({QStringLiteral("D1")});
         t.units.appendRecord({QStringLiteral("uD1")});
         t.cities.cancel();
     },
     {"A", "B", "C"},
     {"B1", "B2"},
     {"uB1"},
     {"sB1"}},
    {"PostInsertedCity",
     [](Tree &t) {
         t.cities.append();
         t.f(t.cities, "cidade")->setAsString(QStringLiteral("D"));
         t.docs.appendRecord({QStringLiteral("D1")});
         t.cities.post();
     },
     {"A", "B", "C", "D"},
     {"D1"},
     {},
     {}},
    {"ScrollCity",
     [](Tree &t) {
         t.docs.last();
         t.cities.next();
     },
     {"A", "B", "C"},
     {"B1", "B2"},
     {"uB1"},
     {"sB1"}},
    {"ScrollToCityWithoutDocuments", [](Tree &t) { t.cities.last(); }, {"A", "B", "C"}, {}, {}, {}},
    // A document being typed when its city goes: it goes with the city and
    // leaves nothing pending that a later post could store.
    {"DeleteCityWhileItsDocumentIsInserted",
     [](Tree &t) {
         t.docs.append();
         t.f(t.docs, "chave")->setAsString(QStringLiteral("ghost"));
         t.cities.deleteRecord();
         t.docs.post();
     },
     {"B", "C"},
     {"B1", "B2"},
     {"uB1"},
     {"sB1"}},
    {"DeleteCityWhileItsDocumentIsEdited",
     [](Tree &t) {
         t.docs.edit();
         t.f(t.docs, "chave")->setAsString(QStringLiteral("ghost"));
         t.cities.deleteRecord();
         t.cities.append();
         t.f(t.cities, "cidade")->setAsString(QStringLiteral("D"));
         t.cities.post();
         t.docs.post();
     },
     {"B", "C", "D"},
     {},
     {},
     {}},
    // Three levels: the documents are the master of units and seals.
    {"DeleteCurrentDocument",
     [](Tree &t) { t.docs.deleteRecord(); },
     {"A", "B", "C"},
     {"A2"},
     {"uA2"},
     {"sA2"}},
    {"DeleteLastDocument",
     [](Tree &t) {
         t.docs.last();
         t.docs.deleteRecord();
     },
     {"A", "B", "C"},
     {"A1"},
     {"uA1"},
     {"sA1"}},
    {"InsertDocument",
     [](Tree &t) {
         t.docs.last();
         t.docs.insert();
     },
     {"A", "B", "C"},
     {"A1", "", "A2"},
     {},
     {},
     [](Tree &t) {
         return &t.docs;
     }},
    {"CancelInsertedDocument",
     [](Tree &t) {
         t.docs.last();
         t.docs.append();
         t.f(t.docs, "chave")->setAsString(QStringLiteral("A3"));
         t.units.appendRecord({QStringLiteral("uA3")});
         t.docs.cancel();
     },
     {"A", "B", "C"},
     {"A1", "A2"},
     {"uA2"},
     {"sA2"}},
    {"ScrollDocument",
     [](Tree &t) { t.docs.next(); },
     {"A", "B", "C"},
     {"A1", "A2"},
     {"uA2"},
     {"sA2"}},
    {"DeleteDocumentWhileItsUnitIsInserted",
     [](Tree &t) {
         t.units.append();
         t.f(t.units, "cod_identificacao")->setAsString(QStringLiteral("ghost"));
         t.docs.deleteRecord();
         t.units.post();
     },
     {"A", "B", "C"},
     {"A2"},
     {"uA2"},
     {"sA2"}},
};

INSTANTIATE_TEST_SUITE_P(Nested,
                         MasterOperations,
                         ::testing::ValuesIn(operations),
                         [](const auto &info) { return std::string(info.param.name); });

} // namespace
