// The events of the group, dish and list filters, bound to their handlers.
// Every handler that Qt calls runs inside the library's guard; the controls'
// own events (mask edits, lookup and flat buttons) already run there.

#include "form/TfrmPesqConsProd.h"
#include "platform/widgets/TMaskEdit.h"
#include "services/vrx/HandlerGuard.h"
#include "services/vrx/TBtnPesquisa.h"
#include "services/vrx/TButtonFlat.h"

#include <QEvent>
#include <QKeyEvent>
#include <QRadioButton>
#include <QToolButton>
#include <functional>

namespace {

// Virtual-key codes of the keys that are neither letters, digits nor F-keys.
struct KeyCode
{
    int qtKey;
    quint16 code;
};
constexpr KeyCode keyCodes[] = {
    { Qt::Key_Backspace, 8 },
    { Qt::Key_Tab, 9 },
    { Qt::Key_Backtab, 9 },
    { Qt::Key_Return, 13 },
    { Qt::Key_Enter, 13 },
    { Qt::Key_Shift, 16 },
    { Qt::Key_Control, 17 },
    { Qt::Key_Alt, 18 },
    { Qt::Key_Escape, 27 },
    { Qt::Key_Space, 32 },
    { Qt::Key_PageUp, 33 },
    { Qt::Key_PageDown, 34 },
    { Qt::Key_End, 35 },
    { Qt::Key_Home, 36 },
    { Qt::Key_Left, 37 },
    { Qt::Key_Up, 38 },
    { Qt::Key_Right, 39 },
    { Qt::Key_Down, 40 },
    { Qt::Key_Insert, 45 },
    { Qt::Key_Delete, 46 },
};

// The virtual-key code of a key (F1 112 ... F24 135, letters and digits as
// their capital ASCII code); 0 for a key without one.
quint16 virtualKeyOf(int key)
{
    if (key >= Qt::Key_F1 && key <= Qt::Key_F24)
        return quint16(112 + (key - Qt::Key_F1));
    if ((key >= Qt::Key_0 && key <= Qt::Key_9) || (key >= Qt::Key_A && key <= Qt::Key_Z))
        return quint16(key);
    for (const KeyCode &entry : keyCodes) {
        if (entry.qtKey == key)
            return entry.code;
    }
    return 0;
}

using KeyDownHandler = std::function<void(QObject *sender, quint16 &key, Qt::KeyboardModifiers)>;

// A control's key-down event: the handler sees each key pressed on the
// control before the control does, and a key it sets to 0 goes no further.
class KeyDownFilter : public QObject
{
public:
    KeyDownFilter(QWidget *control, KeyDownHandler handler)
        : QObject(control)
        , m_handler(std::move(handler))
    {
        control->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() != QEvent::KeyPress)
            return false;
        const auto *press = static_cast<QKeyEvent *>(event);
        quint16 key = virtualKeyOf(press->key());
        if (key == 0)
            return false;
        const Qt::KeyboardModifiers shift = press->modifiers();
        vrx::guard([&] { m_handler(watched, key, shift); });
        return key == 0;
    }

private:
    KeyDownHandler m_handler;
};

// A radio button's click: it runs when the button becomes checked, by the
// user or from code, and not when it already was.
template <typename Handler> void onClick(QRadioButton *button, QObject *context, Handler handler)
{
    QObject::connect(button, &QRadioButton::toggled, context, [button, handler](bool checked) {
        if (checked)
            vrx::guard([&] { handler(button); });
    });
}

} // namespace

void TfrmPesqConsProd::connectFilterHandlers()
{
    btpGrupo->OnBeforePesq
        = [this](QObject *sender, bool &allow) { btpGrupoBeforePesq(sender, allow); };
    btpGrupo->OnAfterPesq = [this](QObject *sender) { btpGrupoAfterPesq(sender); };
    medCdGrupo->OnChange = [this](QObject *sender) { medCdGrupoChange(sender); };
    medCdGrupo->OnExit = [this](QObject *sender) { medCdGrupoExit(sender); };

    const auto dishBeforePesq
        = [this](QObject *sender, bool &allow) { BtnPratoIniBeforePesq(sender, allow); };
    BtnPratoIni->OnBeforePesq = dishBeforePesq;
    BtnPratoFin->OnBeforePesq = dishBeforePesq;
    BtnPratoIni->OnAfterPesq = [this](QObject *sender) { BtnPratoIniAfterPesq(sender); };
    BtnPratoFin->OnAfterPesq = [this](QObject *sender) { BtnPratoFinAfterPesq(sender); };
    medPratoIni->OnChange = [this](QObject *sender) { medPratoIniChange(sender); };
    medPratoFin->OnChange = [this](QObject *sender) { medPratoFinChange(sender); };
    medPratoIni->OnExit = [this](QObject *sender) { medPratoIniExit(sender); };
    medPratoFin->OnExit = [this](QObject *sender) { medPratoFinExit(sender); };

    onClick(rbtTodosFili, this, [this](QObject *sender) { rbtTodosFiliClick(sender); });
    onClick(rbtListaFili, this, [this](QObject *sender) { rbtListaFiliClick(sender); });
    onClick(rbtTodosServ, this, [this](QObject *sender) { rbtListaServClick(sender); });
    onClick(rbtListaServ, this, [this](QObject *sender) { rbtListaServClick(sender); });
    onClick(rbtTodosProd, this, [this](QObject *sender) { rbtTodosProdClick(sender); });
    onClick(rbtListaProd, this, [this](QObject *sender) { rbtListaProdClick(sender); });

    new KeyDownFilter(
        rbtListaFili, [this](QObject *sender, quint16 &key, Qt::KeyboardModifiers shift) {
            rbtListaFiliKeyDown(sender, key, shift);
        });
    new KeyDownFilter(
        rbtListaServ, [this](QObject *sender, quint16 &key, Qt::KeyboardModifiers shift) {
            rbtListaServKeyDown(sender, key, shift);
        });
    new KeyDownFilter(
        rbtListaProd, [this](QObject *sender, quint16 &key, Qt::KeyboardModifiers shift) {
            rbtListaProdKeyDown(sender, key, shift);
        });

    sbtFilial->OnClick = [this](QObject *sender) { sbtFilialClick(sender); };
    sbtServico->OnClick = [this](QObject *sender) { sbtServicoClick(sender); };
    sbtProduto->OnClick = [this](QObject *sender) { sbtProdutoClick(sender); };
    QObject::connect(sbtFiltros, &QToolButton::clicked, this,
        [this] { vrx::guard([this] { sbtFiltrosClick(); }); });
}
