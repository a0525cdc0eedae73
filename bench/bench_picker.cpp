// The emission form's loading-municipality picker against a plain QComboBox,
// in one run: MG chosen in the state picker (its 853 municipalities read
// again), the list opened and "UBERL" typed into it until UBERLÂNDIA is the
// current row. The bare combo does the same with Qt's own means: it is
// given MG's 853 names from db/municipios.tsv (read once), opens its list
// and finds the name by Qt's keyboard search. The ratio of the two is
// printed at the end (goal: 1.5), of the instructions too when run under
// callgrind:
//
//     taskset -c 7 build/bench/bench_picker
//     MDFE_BENCH_ITERATIONS=20 valgrind --tool=callgrind build/bench/bench_picker

#include "bench/ProgramaNoBanco.h"
#include "bench/RatioReport.h"
#include "src/shell/dmManifestoDocFiscal.h"
#include "src/shell/uEmiManifestoPaginas.h"
#include "src/shell/uSeletorLista.h"

#include <benchmark/benchmark.h>

#include <QAbstractItemView>
#include <QApplication>
#include <QCollator>
#include <QFile>
#include <QKeyEvent>
#include <QTemporaryDir>

#include <algorithm>

#include <memory>

namespace {

const QString kProcurado = QStringLiteral("UBERLÂNDIA");
constexpr Qt::Key kTeclas[] = {Qt::Key_U, Qt::Key_B, Qt::Key_E, Qt::Key_R, Qt::Key_L};

// The window both lists open from, as the emission form's page places a
// picker.
std::unique_ptr<QWidget> pagina()
{
    auto janela = std::make_unique<QWidget>();
    janela->resize(800, 600);
    return janela;
}

// Types the letters into an open list, as a new search (the clerk does not
// open the list again within the typing pause), and gives the current row's
// text.
QString digitar(QAbstractItemView *lista)
{
    lista->keyboardSearch(QString());
    for (const Qt::Key tecla : kTeclas) {
        QKeyEvent evento(QEvent::KeyPress, tecla, Qt::NoModifier, QString(QChar(tecla)));
        QApplication::sendEvent(lista, &evento);
    }
    return lista->currentIndex().data().toString();
}

// The loading municipality's picker as the emission form sets it up.
struct Programa
{
    benchprograma::Ambiente ambiente;
    std::shared_ptr<TManifestoDocFiscal> dm = TBizObj::New<TManifestoDocFiscal>(nullptr);
    std::unique_ptr<QWidget> janela = pagina();
    TSeletorLista *cidades = new TSeletorLista(janela.get());

    Programa()
    {
        cidades->setGeometry(10, 10, 250, 22);
        paginas::seletor(
            cidades,
            paginas::fonte(janela.get(), "DSCidadesMunCarrega", dm->cdsCidadesMunCarrega),
            "CIDADE_DESCRICAO",
            "CIDADE_DESCRICAO;CIDADE_COD_IBGE");
        janela->show();
    }
    ~Programa()
    {
        janela.reset();
        dm.reset();
    }
};

std::unique_ptr<Programa> g_programa;

// The state chosen before has one municipality.
void MunicipalityPicker(benchmark::State &state)
{
    Programa &p = *g_programa;
    platform::db::ClientDataSet *regioes = p.dm->cdsRegioesMunCarrega;
    benchratio::Counted counted(state, "MunicipalityPicker");
    for (auto _ : state) {
        counted.pause();
        regioes->locate(QStringLiteral("AUF"), QStringLiteral("DF"));
        counted.resume();
        if (!regioes->locate(QStringLiteral("AUF"), QStringLiteral("MG")))
            state.SkipWithError("no state MG");
        p.cidades->showPopup();
        const QString achado = digitar(p.cidades->view());
        p.cidades->hidePopup();
        if (p.cidades->count() != 853 || achado != kProcurado)
            state.SkipWithError("the typing did not find UBERLÂNDIA among MG's 853");
    }
}

// MG's names in the order a clerk reads them.
QStringList nomesDeMG()
{
    QFile arquivo(QStringLiteral(MDFE_SOURCE_DIR "/db/municipios.tsv"));
    QStringList nomes;
    if (!arquivo.open(QIODevice::ReadOnly))
        return nomes;
    while (!arquivo.atEnd()) {
        const QStringList colunas = QString::fromUtf8(arquivo.readLine()).trimmed().split(u'\t');
        if (colunas.size() == 3 && colunas.at(1) == QLatin1String("MG"))
            nomes << colunas.at(2);
    }
    QCollator ordem(QLocale(QLocale::Portuguese, QLocale::Brazil));
    std::sort(nomes.begin(), nomes.end(), ordem);
    return nomes;
}

void BareComboBox(benchmark::State &state)
{
    const std::unique_ptr<QWidget> janela = pagina();
    auto *combo = new QComboBox(janela.get());
    combo->setGeometry(10, 10, 250, 22);
    const QStringList nomes = nomesDeMG();
    janela->show();
    benchratio::Counted counted(state, "BareComboBox");
    for (auto _ : state) {
        combo->clear();
        combo->addItems(nomes);
        combo->showPopup();
        const QString achado = digitar(combo->view());
        combo->hidePopup();
        if (combo->count() != 853 || achado != kProcurado)
            state.SkipWithError("the typing did not find UBERLÂNDIA among MG's 853");
    }
}

BENCHMARK(MunicipalityPicker)->Unit(benchmark::kMillisecond)->Apply(benchratio::fixedIterations);
BENCHMARK(BareComboBox)->Unit(benchmark::kMillisecond)->Apply(benchratio::fixedIterations);

} // namespace

int main(int argc, char **argv)
{
    benchprograma::semJanelasNaTela();
    QApplication app(argc, argv);
    QTemporaryDir pasta;
    benchprograma::instalarEm(pasta);
    g_programa = std::make_unique<Programa>();
    const int rc
        = benchratio::run(argc,
                          argv,
                          {{"municipality picker: choose MG, open, type UBERL / bare QComboBox",
                            "MunicipalityPicker",
                            "BareComboBox",
                            1.5}});
    g_programa.reset();
    return rc;
}
