// The menu facility: menus and their items as resources, shown through GMenu models in the
// window's menu bar or as a pop-up over the web view.
//
// Kinds: "Menu" (a menu bar or pop-up), "Submenu", "MenuItem", "Check", "Icon", "Predefined".
// Items are named [rid, kind] in answers.
//
//   new {kind, options?: {id, text, enabled, checked, accelerator, icon, item, items}}
//                                   → [rid, id]; `item` names a predefined item, `items` lists
//                                     the children of a menu or submenu by rid
//   append, prepend {rid, items}    → null;   insert {rid, items, position} → null
//   remove {rid, item}              → null;   remove_at {rid, position} → [rid, kind] | null
//   items {rid}                     → [[rid, kind]];  get {rid, id} → [rid, kind] | null
//   popup {rid, window?, at?: {x, y}} → null; at the given point of the web view (logical
//                                     pixels) or at the pointer
//   create_default                  → [rid, id]: a menu made from the application's default menu
//   set_as_app_menu {rid}           → the menu it replaced, [rid, "Menu"] | null
//   set_as_window_menu {rid, window?} → the same, for one window
//   text, set_text {text}, is_enabled, set_enabled {enabled}, set_accelerator {accelerator},
//   is_checked, set_checked {checked}, set_icon {icon: rid | null}
//   set_as_windows_menu_for_nsapp, set_as_help_menu_for_nsapp → rejected: macOS only
//
// Choosing an item of a page's own (MenuItem, Check, Icon) emits the event "velmor://menu" with
// the payload {"id"} to the window's pages; a Check item flips first. Predefined items do their
// job themselves. Accelerators are written like "CmdOrCtrl+Shift+K"; on this desktop Cmd is the
// Super key and CmdOrCtrl is Control.
#include <algorithm>
#include <array>
#include <cctype>
#include <functional>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "shell/facultades/argumentos.hpp"
#include "shell/facultades/estandar.hpp"
#include "shell/facultades/image.hpp"
#include "shell/nucleo.hpp"

namespace velmor::shell {
namespace {

inline constexpr std::string_view evento_de_menu = "velmor://menu";
inline constexpr const char* grupo_de_acciones = "velmor-menu";

enum class Clase : std::uint8_t { menu, submenu, elemento, casilla, icono, predefinido };

constexpr std::array<std::pair<std::string_view, Clase>, 6> nombres_de_clase = {{
    {"Menu", Clase::menu},
    {"Submenu", Clase::submenu},
    {"MenuItem", Clase::elemento},
    {"Check", Clase::casilla},
    {"Icon", Clase::icono},
    {"Predefined", Clase::predefinido},
}};

std::string_view nombre_de_clase(Clase clase) {
  for (const auto& [nombre, c] : nombres_de_clase) {
    if (c == clase)
      return nombre;
  }
  return "";
}

enum class Accion : std::uint8_t {
  separador,
  copiar,
  cortar,
  pegar,
  seleccionar_todo,
  deshacer,
  rehacer,
  minimizar,
  maximizar,
  pantalla_completa,
  cerrar_ventana,
  salir,
  acerca_de,
  importada,  // taken over from the default menu: its own action name
};

struct Predefinido {
  std::string_view nombre;
  Accion accion;
  std::string_view texto;
  std::string_view atajo;        // shown only: the keys already work through the default menu
  std::string_view motivo = {};  // why it cannot be made here
};

constexpr std::string_view solo_macos = "it is an item of the macOS application menu";

constexpr std::array<Predefinido, 18> predefinidos = {{
    {"Separator", Accion::separador, "", ""},
    {"Copy", Accion::copiar, "Copy", "<Control>c"},
    {"Cut", Accion::cortar, "Cut", "<Control>x"},
    {"Paste", Accion::pegar, "Paste", "<Control>v"},
    {"SelectAll", Accion::seleccionar_todo, "Select All", "<Control>a"},
    {"Undo", Accion::deshacer, "Undo", "<Control>z"},
    {"Redo", Accion::rehacer, "Redo", "<Control><Shift>z"},
    {"Minimize", Accion::minimizar, "Minimize", "<Control>m"},
    {"Maximize", Accion::maximizar, "Zoom", ""},
    {"Fullscreen", Accion::pantalla_completa, "Toggle Full Screen", ""},
    {"CloseWindow", Accion::cerrar_ventana, "Close Window", "<Control>w"},
    {"Quit", Accion::salir, "Quit", "<Control>q"},
    {"About", Accion::acerca_de, "About", ""},
    {"Hide", Accion::importada, "", "", solo_macos},
    {"HideOthers", Accion::importada, "", "", solo_macos},
    {"ShowAll", Accion::importada, "", "", solo_macos},
    {"Services", Accion::importada, "", "", solo_macos},
    {"BringAllToFront", Accion::importada, "", "", solo_macos},
}};

class Variante {
 public:
  Variante() = default;
  // Takes over a reference the caller owns, sinking a floating one.
  explicit Variante(GVariant* v) : v_(v != nullptr ? g_variant_take_ref(v) : nullptr) {}
  Variante(const Variante& o) : v_(o.v_ != nullptr ? g_variant_ref(o.v_) : nullptr) {}
  Variante& operator=(Variante o) noexcept {
    std::swap(v_, o.v_);
    return *this;
  }
  ~Variante() {
    if (v_ != nullptr)
      g_variant_unref(v_);
  }
  GVariant* get() const { return v_; }

 private:
  GVariant* v_ = nullptr;
};

class Elemento final : public Recurso {
 public:
  Clase clase = Clase::elemento;
  std::string identificador;
  std::string texto;
  bool habilitado = true;
  bool marcado = false;
  std::string atajo;  // GTK's accelerator text; empty for none
  std::shared_ptr<Imagen> icono;
  std::vector<std::shared_ptr<Elemento>> hijos;
  Accion accion = Accion::importada;
  std::string accion_importada;  // detailed action name of an imported item
  Variante destino_importado;

  bool es_separador() const { return clase == Clase::predefinido && accion == Accion::separador; }
  bool tiene_hijos() const { return clase == Clase::menu || clase == Clase::submenu; }
  std::string nombre_de_accion() const { return "e" + std::to_string(id); }
};

bool contiene(const Elemento& menu, const Elemento& buscado) {
  if (&menu == &buscado)
    return true;
  return std::any_of(menu.hijos.begin(), menu.hijos.end(),
                     [&](const auto& hijo) { return contiene(*hijo, buscado); });
}

Json referencia(const Elemento& e) {
  return Json::lista({Json::entero(e.id), Json::texto(nombre_de_clase(e.clase))});
}

// GTK menus read "_" as the mark of a mnemonic; a page's text is shown as written.
std::string sin_mnemonicos(std::string_view texto) {
  std::string resultado;
  for (char c : texto) {
    if (c == '_')
      resultado += '_';
    resultado += c;
  }
  return resultado;
}

std::string en_minusculas(std::string_view texto) {
  std::string resultado(texto);
  for (char& c : resultado)
    c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return resultado;
}

// "CmdOrCtrl+Shift+K" → "<Control><Shift>k".
expected<std::string, Error> atajo_de_gtk(std::string_view texto) {
  static constexpr std::array<std::pair<std::string_view, std::string_view>, 11> modificadores = {{
      {"ctrl", "<Control>"},
      {"control", "<Control>"},
      {"cmdorctrl", "<Control>"},
      {"commandorcontrol", "<Control>"},
      {"cmd", "<Super>"},
      {"command", "<Super>"},
      {"super", "<Super>"},
      {"meta", "<Super>"},
      {"alt", "<Alt>"},
      {"option", "<Alt>"},
      {"shift", "<Shift>"},
  }};
  static constexpr std::array<std::pair<std::string_view, std::string_view>, 18> teclas = {{
      {"enter", "Return"},
      {"return", "Return"},
      {"space", "space"},
      {"tab", "Tab"},
      {"escape", "Escape"},
      {"esc", "Escape"},
      {"backspace", "BackSpace"},
      {"delete", "Delete"},
      {"insert", "Insert"},
      {"home", "Home"},
      {"end", "End"},
      {"pageup", "Page_Up"},
      {"pagedown", "Page_Down"},
      {"up", "Up"},
      {"down", "Down"},
      {"left", "Left"},
      {"right", "Right"},
      {"plus", "plus"},
  }};
  const auto invalido = [&] {
    return unexpected("\"" + std::string(texto) + "\" is not an accelerator");
  };
  std::string resultado;
  std::size_t inicio = 0;
  while (true) {
    const std::size_t mas = texto.find('+', inicio + 1);  // a lone "+" key is a key
    const std::string_view parte = texto.substr(inicio, mas - inicio);
    if (parte.empty())
      return invalido();
    if (mas == std::string_view::npos) {
      const std::string minusculas = en_minusculas(parte);
      std::string tecla;
      for (const auto& [nombre, gtk] : teclas) {
        if (nombre == minusculas)
          tecla = gtk;
      }
      if (tecla.empty() && parte.size() == 1) {
        const guint valor = gdk_unicode_to_keyval(
            static_cast<gunichar>(std::tolower(static_cast<unsigned char>(parte[0]))));
        const char* nombre = gdk_keyval_name(valor);
        if (nombre != nullptr)
          tecla = nombre;
      }
      if (tecla.empty() && gdk_keyval_from_name(std::string(parte).c_str()) != GDK_KEY_VoidSymbol) {
        tecla = parte;
      }
      if (tecla.empty())
        return invalido();
      resultado += tecla;
      break;
    }
    const std::string minusculas = en_minusculas(parte);
    bool conocido = false;
    for (const auto& [nombre, gtk] : modificadores) {
      if (nombre == minusculas) {
        resultado += gtk;
        conocido = true;
      }
    }
    if (!conocido)
      return invalido();
    inicio = mas + 1;
  }
  guint tecla = 0;
  GdkModifierType mascara{};
  if (!gtk_accelerator_parse(resultado.c_str(), &tecla, &mascara) || tecla == 0) {
    return invalido();
  }
  return resultado;
}

struct Activacion {
  class FacultadDeMenus* facultad;
  std::string ventana;
  std::weak_ptr<Elemento> elemento;
};

class FacultadDeMenus final : public Facultad {
 public:
  std::string_view nombre() const override { return "menu"; }
  expected<void, Error> iniciar(Nucleo& nucleo) override {
    nucleo_ = &nucleo;
    recursos_ = &tabla_de_recursos(nucleo);
    recursos_->al_quitar([this] { recoger(); });
    return {};
  }
  ResultadoDeComando invocar(std::string_view comando, const Json& argumentos,
                             ContextoDeLlamada& llamada) override {
    return despachar<FacultadDeMenus>(*this, tabla, comando, argumentos, llamada);
  }

  void activar(const Activacion& activacion, GSimpleAction* accion) {
    auto elemento = activacion.elemento.lock();
    RegistroDeVentana* ventana = nucleo_->ventana(activacion.ventana);
    if (!elemento || ventana == nullptr || ventana->liberada)
      return;
    if (elemento->clase == Clase::predefinido) {
      hacer(elemento->accion, *ventana);
      return;
    }
    if (elemento->clase == Clase::casilla) {
      elemento->marcado = !elemento->marcado;
      g_simple_action_set_state(accion, g_variant_new_boolean(elemento->marcado));
    }
    if (DestinoDeEventos* eventos = nucleo_->eventos()) {
      eventos->emitir_a_la_ventana(
          evento_de_menu, activacion.ventana,
          Json::objeto({{"id", Json::texto(elemento->identificador)}}).serializar());
    }
  }

 private:
  // --- reading arguments ---------------------------------------------------------------

  expected<std::shared_ptr<Elemento>, Error> elemento_de(const Argumentos& args,
                                                         std::string_view nombre,
                                                         ContextoDeLlamada& llamada) {
    auto id = args.entero(nombre, 1, UINT32_MAX);
    if (!id)
      return unexpected(id.error());
    auto elemento =
        recursos_->buscar<Elemento>(static_cast<std::uint32_t>(*id), llamada.ventana.etiqueta);
    if (!elemento)
      return unexpected("there is no menu or menu item " + std::to_string(*id));
    return elemento;
  }

  expected<std::shared_ptr<Elemento>, Error> con_hijos(const Argumentos& args,
                                                       ContextoDeLlamada& llamada) {
    auto elemento = elemento_de(args, "rid", llamada);
    if (!elemento)
      return elemento;
    if (!(*elemento)->tiene_hijos()) {
      return unexpected("resource " + std::to_string((*elemento)->id) +
                        " is not a menu or submenu");
    }
    return elemento;
  }

  // The children named by `items`, checked to fit into `menu`.
  expected<std::vector<std::shared_ptr<Elemento>>, Error> hijos_para(const Argumentos& args,
                                                                     const Elemento* menu,
                                                                     ContextoDeLlamada& llamada) {
    auto ids = args.lista_de_enteros("items", 1, UINT32_MAX);
    if (!ids)
      return unexpected(ids.error());
    std::vector<std::shared_ptr<Elemento>> hijos;
    for (std::int64_t id : *ids) {
      auto hijo =
          recursos_->buscar<Elemento>(static_cast<std::uint32_t>(id), llamada.ventana.etiqueta);
      if (!hijo)
        return unexpected("there is no menu item " + std::to_string(id));
      if (hijo->clase == Clase::menu) {
        return unexpected("menu " + std::to_string(id) + " cannot be an item of another menu");
      }
      if (menu != nullptr && contiene(*hijo, *menu)) {
        return unexpected("submenu " + std::to_string(id) + " would contain itself");
      }
      hijos.push_back(std::move(hijo));
    }
    return hijos;
  }

  // --- commands ------------------------------------------------------------------------

  ResultadoDeComando nuevo(const Argumentos& args, ContextoDeLlamada& llamada) {
    VELMOR_TOMAR(nombre, args.texto("kind"));
    const auto clase = std::find_if(nombres_de_clase.begin(), nombres_de_clase.end(),
                                    [&](const auto& par) { return par.first == nombre; });
    if (clase == nombres_de_clase.end()) {
      return unexpected(args.error("kind",
                                   "one of Menu, Submenu, MenuItem, Check, Icon and "
                                   "Predefined was expected"));
    }
    Json opciones = args.miembro("options").value_or(Json::objeto({}));
    if (opciones.es_nulo())
      opciones = Json::objeto({});
    if (!opciones.es_objeto())
      return unexpected(args.error("options", "an object was expected"));
    const Argumentos op(opciones, llamada.comando);
    auto elemento = std::make_shared<Elemento>();
    elemento->clase = clase->second;
    VELMOR_TOMAR(identificador, op.texto_opcional("id"));
    VELMOR_TOMAR(texto, op.texto_opcional("text"));
    VELMOR_TOMAR(habilitado, op.booleano_opcional("enabled"));
    elemento->texto = texto.value_or("");
    elemento->habilitado = habilitado.value_or(true);

    if (elemento->clase == Clase::predefinido) {
      VELMOR_TOMAR(cual, op.texto("item"));
      const auto p = std::find_if(predefinidos.begin(), predefinidos.end(),
                                  [&](const Predefinido& d) { return d.nombre == cual; });
      if (p == predefinidos.end()) {
        return unexpected(op.error("item", "\"" + cual + "\" is not a predefined menu item"));
      }
      if (!p->motivo.empty()) {
        return unexpected("the predefined item " + cual +
                          " is not available on this desktop: " + std::string(p->motivo));
      }
      elemento->accion = p->accion;
      if (!texto)
        elemento->texto = texto_predefinido(*p);
      elemento->atajo = p->atajo;
    }
    if (elemento->clase == Clase::casilla) {
      VELMOR_TOMAR(marcado, op.booleano_opcional("checked"));
      elemento->marcado = marcado.value_or(false);
    }
    if (elemento->clase == Clase::elemento || elemento->clase == Clase::casilla ||
        elemento->clase == Clase::icono) {
      VELMOR_TOMAR(atajo, op.texto_opcional("accelerator"));
      if (atajo) {
        auto gtk = atajo_de_gtk(*atajo);
        if (!gtk)
          return unexpected(op.error("accelerator", gtk.error().mensaje));
        elemento->atajo = std::move(*gtk);
      }
    }
    if (elemento->clase == Clase::icono) {
      VELMOR_TOMAR(icono, op.entero_opcional("icon", 1, UINT32_MAX));
      if (icono) {
        elemento->icono =
            recursos_->buscar<Imagen>(static_cast<std::uint32_t>(*icono), llamada.ventana.etiqueta);
        if (!elemento->icono)
          return unexpected("there is no image " + std::to_string(*icono));
      }
    }
    if (elemento->tiene_hijos() && op.miembro("items")) {
      VELMOR_TOMAR(hijos, hijos_para(op, nullptr, llamada));
      elemento->hijos = std::move(hijos);
    }
    auto id = recursos_->agregar(elemento, llamada.ventana.etiqueta);
    if (!id)
      return unexpected(id.error());
    elemento->identificador = identificador.value_or(std::to_string(*id));
    recoger();
    return Json::lista({Json::entero(*id), Json::texto(elemento->identificador)});
  }

  std::string texto_predefinido(const Predefinido& p) const {
    // About and Quit name the application, as the default menu does.
    if (p.accion == Accion::acerca_de || p.accion == Accion::salir) {
      return std::string(p.texto) + " " + nucleo_->contexto().identidad.nombre;
    }
    return std::string(p.texto);
  }

  ResultadoDeComando anadir(const Argumentos& args, ContextoDeLlamada& llamada) {
    return poner_en(args, llamada, [](Elemento& menu) { return menu.hijos.size(); });
  }

  ResultadoDeComando anteponer(const Argumentos& args, ContextoDeLlamada& llamada) {
    return poner_en(args, llamada, [](Elemento&) { return std::size_t{0}; });
  }

  ResultadoDeComando insertar(const Argumentos& args, ContextoDeLlamada& llamada) {
    VELMOR_TOMAR(posicion, args.entero("position", 0, INT32_MAX));
    VELMOR_TOMAR(menu, con_hijos(args, llamada));
    if (static_cast<std::size_t>(posicion) > menu->hijos.size()) {
      return unexpected(args.error(
          "position", "the menu has only " + std::to_string(menu->hijos.size()) + " items"));
    }
    return poner_en(args, llamada, [posicion](Elemento&) { return std::size_t(posicion); });
  }

  ResultadoDeComando poner_en(const Argumentos& args, ContextoDeLlamada& llamada,
                              const std::function<std::size_t(Elemento&)>& donde) {
    VELMOR_TOMAR(menu, con_hijos(args, llamada));
    VELMOR_TOMAR(hijos, hijos_para(args, menu.get(), llamada));
    const std::size_t posicion = donde(*menu);
    menu->hijos.insert(menu->hijos.begin() + static_cast<std::ptrdiff_t>(posicion), hijos.begin(),
                       hijos.end());
    refrescar();
    return Json::nulo();
  }

  ResultadoDeComando quitar(const Argumentos& args, ContextoDeLlamada& llamada) {
    VELMOR_TOMAR(menu, con_hijos(args, llamada));
    VELMOR_TOMAR(id, args.entero("item", 1, UINT32_MAX));
    const auto hijo = std::find_if(menu->hijos.begin(), menu->hijos.end(),
                                   [id](const auto& h) { return h->id == id; });
    if (hijo == menu->hijos.end()) {
      return unexpected("item " + std::to_string(id) + " is not in menu " +
                        std::to_string(menu->id));
    }
    menu->hijos.erase(hijo);
    refrescar();
    return Json::nulo();
  }

  ResultadoDeComando quitar_en(const Argumentos& args, ContextoDeLlamada& llamada) {
    VELMOR_TOMAR(menu, con_hijos(args, llamada));
    VELMOR_TOMAR(posicion, args.entero("position", 0, INT32_MAX));
    if (static_cast<std::size_t>(posicion) >= menu->hijos.size())
      return Json::nulo();
    const auto hijo = menu->hijos.begin() + static_cast<std::ptrdiff_t>(posicion);
    Json quitado = referencia(**hijo);
    menu->hijos.erase(hijo);
    refrescar();
    return quitado;
  }

  ResultadoDeComando elementos(const Argumentos& args, ContextoDeLlamada& llamada) {
    VELMOR_TOMAR(menu, con_hijos(args, llamada));
    std::vector<Json> lista;
    for (const auto& hijo : menu->hijos)
      lista.push_back(referencia(*hijo));
    return Json::lista(std::move(lista));
  }

  ResultadoDeComando obtener(const Argumentos& args, ContextoDeLlamada& llamada) {
    VELMOR_TOMAR(menu, con_hijos(args, llamada));
    VELMOR_TOMAR(identificador, args.texto("id"));
    for (const auto& hijo : menu->hijos) {
      if (hijo->identificador == identificador)
        return referencia(*hijo);
    }
    return Json::nulo();
  }

  ResultadoDeComando emergente(const Argumentos& args, ContextoDeLlamada& llamada) {
    VELMOR_TOMAR(menu, con_hijos(args, llamada));
    VELMOR_TOMAR(etiqueta, args.texto_opcional("window"));
    RegistroDeVentana* ventana = etiqueta ? nucleo_->ventana(*etiqueta) : &llamada.ventana;
    if (ventana == nullptr || ventana->liberada) {
      return unexpected("there is no window labelled `" + etiqueta.value_or("") + "`");
    }
    GtkWidget* contenedor = gtk_widget_get_parent(GTK_WIDGET(ventana->vista));
    if (contenedor == nullptr || !gtk_widget_get_mapped(contenedor)) {
      return unexpected(std::string("the window is not shown, so nothing can pop up over it"));
    }
    graphene_point_t punto = GRAPHENE_POINT_INIT(0, 0);
    bool situado = false;
    if (auto en = args.miembro("at"); en && !en->es_nulo()) {
      const Argumentos at(*en, llamada.comando);
      if (!en->es_objeto())
        return unexpected(args.error("at", "an object {x, y} was expected"));
      VELMOR_TOMAR(x, at.numero("x"));
      VELMOR_TOMAR(y, at.numero("y"));
      const graphene_point_t en_vista =
          GRAPHENE_POINT_INIT(static_cast<float>(x), static_cast<float>(y));
      situado = gtk_widget_compute_point(GTK_WIDGET(ventana->vista), contenedor, &en_vista, &punto);
    } else {
      // At the pointer, as a context menu would be.
      GdkSurface* superficie = gtk_native_get_surface(GTK_NATIVE(ventana->ventana));
      GdkSeat* asiento = gdk_display_get_default_seat(gtk_widget_get_display(contenedor));
      GdkDevice* puntero = asiento == nullptr ? nullptr : gdk_seat_get_pointer(asiento);
      double sx = 0;
      double sy = 0;
      if (superficie == nullptr || puntero == nullptr ||
          !gdk_surface_get_device_position(superficie, puntero, &sx, &sy, nullptr)) {
        return unexpected(std::string("the pointer is not over the window; give `at`"));
      }
      double tx = 0;
      double ty = 0;
      gtk_native_get_surface_transform(GTK_NATIVE(ventana->ventana), &tx, &ty);
      const graphene_point_t en_ventana =
          GRAPHENE_POINT_INIT(static_cast<float>(sx - tx), static_cast<float>(sy - ty));
      situado =
          gtk_widget_compute_point(GTK_WIDGET(ventana->ventana), contenedor, &en_ventana, &punto);
    }
    if (!situado)
      return unexpected(std::string("the point is not inside the window"));
    auto modelo = modelo_de(*menu, *ventana);
    GtkWidget* emergente = gtk_popover_menu_new_from_model(G_MENU_MODEL(modelo.get()));
    gtk_widget_set_parent(emergente, contenedor);
    const GdkRectangle donde{static_cast<int>(punto.x), static_cast<int>(punto.y), 1, 1};
    gtk_popover_set_pointing_to(GTK_POPOVER(emergente), &donde);
    gtk_popover_set_has_arrow(GTK_POPOVER(emergente), FALSE);
    g_signal_connect(emergente, "closed", G_CALLBACK(+[](GtkPopover* p, gpointer) {
                       // Not inside its own signal: the pop-up goes once GTK is done with it.
                       g_idle_add_once([](gpointer w) { gtk_widget_unparent(GTK_WIDGET(w)); }, p);
                     }),
                     nullptr);
    gtk_popover_popup(GTK_POPOVER(emergente));
    return Json::nulo();
  }

  ResultadoDeComando por_defecto(const Argumentos&, ContextoDeLlamada& llamada) {
    GMenuModel* modelo = menu_por_defecto_ ? menu_por_defecto_.get() : nucleo_->menu();
    if (modelo == nullptr)
      return unexpected(std::string("the application has no default menu"));
    std::vector<std::shared_ptr<Elemento>> hechos;
    auto menu = importar(modelo, Clase::menu, "", llamada.ventana.etiqueta, hechos);
    if (!menu) {
      for (const auto& e : hechos)
        recursos_->quitar(e->id);
      return unexpected(menu.error());
    }
    return Json::lista({Json::entero((*menu)->id), Json::texto((*menu)->identificador)});
  }

  ResultadoDeComando como_menu_de_aplicacion(const Argumentos& args, ContextoDeLlamada& llamada) {
    VELMOR_TOMAR(menu, menu_raiz(args, llamada));
    if (!menu_por_defecto_)
      menu_por_defecto_ = Ref<GMenuModel>::compartir(nucleo_->menu());
    std::shared_ptr<Elemento> anterior = std::exchange(menu_de_aplicacion_, menu);
    refrescar();
    return anterior ? referencia(*anterior) : Json::nulo();
  }

  ResultadoDeComando como_menu_de_ventana(const Argumentos& args, ContextoDeLlamada& llamada) {
    VELMOR_TOMAR(menu, menu_raiz(args, llamada));
    VELMOR_TOMAR(etiqueta, args.texto_opcional("window"));
    const std::string ventana = etiqueta.value_or(llamada.ventana.etiqueta);
    RegistroDeVentana* registro = nucleo_->ventana(ventana);
    if (registro == nullptr || registro->liberada) {
      return unexpected("there is no window labelled `" + ventana + "`");
    }
    auto& puesto = menus_de_ventana_[ventana];
    std::shared_ptr<Elemento> anterior = std::exchange(puesto, menu);
    refrescar();
    return anterior ? referencia(*anterior) : Json::nulo();
  }

  expected<std::shared_ptr<Elemento>, Error> menu_raiz(const Argumentos& args,
                                                       ContextoDeLlamada& llamada) {
    auto menu = elemento_de(args, "rid", llamada);
    if (!menu)
      return menu;
    if ((*menu)->clase != Clase::menu) {
      return unexpected("resource " + std::to_string((*menu)->id) + " is not a Menu");
    }
    return menu;
  }

  ResultadoDeComando texto(const Argumentos& args, ContextoDeLlamada& llamada) {
    VELMOR_TOMAR(e, con_texto(args, llamada));
    return Json::texto(e->texto);
  }

  ResultadoDeComando poner_texto(const Argumentos& args, ContextoDeLlamada& llamada) {
    VELMOR_TOMAR(e, con_texto(args, llamada));
    VELMOR_TOMAR(texto, args.texto("text"));
    e->texto = std::move(texto);
    refrescar();
    return Json::nulo();
  }

  expected<std::shared_ptr<Elemento>, Error> con_texto(const Argumentos& args,
                                                       ContextoDeLlamada& llamada) {
    auto e = elemento_de(args, "rid", llamada);
    if (!e)
      return e;
    if ((*e)->clase == Clase::menu || (*e)->es_separador()) {
      return unexpected("resource " + std::to_string((*e)->id) + " has no text");
    }
    return e;
  }

  ResultadoDeComando habilitado(const Argumentos& args, ContextoDeLlamada& llamada) {
    VELMOR_TOMAR(e, con_texto(args, llamada));
    return Json::booleano(e->habilitado);
  }

  ResultadoDeComando poner_habilitado(const Argumentos& args, ContextoDeLlamada& llamada) {
    VELMOR_TOMAR(e, con_texto(args, llamada));
    VELMOR_TOMAR(habilitado, args.booleano("enabled"));
    e->habilitado = habilitado;
    refrescar();
    return Json::nulo();
  }

  ResultadoDeComando poner_atajo(const Argumentos& args, ContextoDeLlamada& llamada) {
    VELMOR_TOMAR(e, elemento_de(args, "rid", llamada));
    if (e->clase != Clase::elemento && e->clase != Clase::casilla && e->clase != Clase::icono) {
      return unexpected("resource " + std::to_string(e->id) + " takes no accelerator");
    }
    VELMOR_TOMAR(atajo, args.texto_opcional("accelerator"));
    std::string gtk;
    if (atajo) {
      auto leido = atajo_de_gtk(*atajo);
      if (!leido)
        return unexpected(args.error("accelerator", leido.error().mensaje));
      gtk = std::move(*leido);
    }
    e->atajo = std::move(gtk);
    refrescar();
    return Json::nulo();
  }

  expected<std::shared_ptr<Elemento>, Error> casilla(const Argumentos& args,
                                                     ContextoDeLlamada& llamada) {
    auto e = elemento_de(args, "rid", llamada);
    if (!e)
      return e;
    if ((*e)->clase != Clase::casilla) {
      return unexpected("resource " + std::to_string((*e)->id) + " is not a Check item");
    }
    return e;
  }

  ResultadoDeComando marcado(const Argumentos& args, ContextoDeLlamada& llamada) {
    VELMOR_TOMAR(e, casilla(args, llamada));
    return Json::booleano(e->marcado);
  }

  ResultadoDeComando poner_marcado(const Argumentos& args, ContextoDeLlamada& llamada) {
    VELMOR_TOMAR(e, casilla(args, llamada));
    VELMOR_TOMAR(marcado, args.booleano("checked"));
    e->marcado = marcado;
    refrescar();
    return Json::nulo();
  }

  ResultadoDeComando poner_icono(const Argumentos& args, ContextoDeLlamada& llamada) {
    VELMOR_TOMAR(e, elemento_de(args, "rid", llamada));
    if (e->clase != Clase::icono) {
      return unexpected("resource " + std::to_string(e->id) + " is not an Icon item");
    }
    VELMOR_TOMAR(icono, args.entero_opcional("icon", 1, UINT32_MAX));
    std::shared_ptr<Imagen> imagen;
    if (icono) {
      imagen =
          recursos_->buscar<Imagen>(static_cast<std::uint32_t>(*icono), llamada.ventana.etiqueta);
      if (!imagen)
        return unexpected("there is no image " + std::to_string(*icono));
    }
    e->icono = std::move(imagen);
    refrescar();
    return Json::nulo();
  }

  ResultadoDeComando solo_macos_(const Argumentos&, ContextoDeLlamada& llamada) {
    return sin_sentido_aqui(llamada, "only macOS has a windows menu and a help menu");
  }

  // --- the default menu ----------------------------------------------------------------

  // Turns a GMenu model into resources: its sections become runs of items with separators
  // between them, and items keep their own actions.
  expected<std::shared_ptr<Elemento>, Error> importar(
      GMenuModel* modelo, Clase clase, std::string texto, const std::string& ventana,
      std::vector<std::shared_ptr<Elemento>>& hechos) {
    auto menu = std::make_shared<Elemento>();
    menu->clase = clase;
    menu->texto = std::move(texto);
    if (auto id = agregar(menu, ventana, hechos); !id)
      return unexpected(id.error());
    const int cuenta = g_menu_model_get_n_items(modelo);
    bool primera_seccion = true;
    for (int i = 0; i < cuenta; ++i) {
      char* etiqueta = nullptr;
      g_menu_model_get_item_attribute(modelo, i, G_MENU_ATTRIBUTE_LABEL, "s", &etiqueta);
      std::string rotulo = etiqueta == nullptr ? "" : etiqueta;
      g_free(etiqueta);
      // Labels are stored without their mnemonic marks.
      std::string limpio;
      for (std::size_t k = 0; k < rotulo.size(); ++k) {
        if (rotulo[k] == '_' && k + 1 < rotulo.size())
          ++k;
        limpio += rotulo[k];
      }
      if (GMenuModel* seccion = g_menu_model_get_item_link(modelo, i, G_MENU_LINK_SECTION)) {
        if (!primera_seccion || !menu->hijos.empty()) {
          auto separador = std::make_shared<Elemento>();
          separador->clase = Clase::predefinido;
          separador->accion = Accion::separador;
          if (auto id = agregar(separador, ventana, hechos); !id) {
            g_object_unref(seccion);
            return unexpected(id.error());
          }
          menu->hijos.push_back(separador);
        }
        primera_seccion = false;
        auto dentro = importar(seccion, Clase::submenu, "", ventana, hechos);
        g_object_unref(seccion);
        if (!dentro)
          return dentro;
        // A section is flattened into its menu.
        for (auto& hijo : (*dentro)->hijos)
          menu->hijos.push_back(hijo);
        recursos_->quitar((*dentro)->id);
        continue;
      }
      if (GMenuModel* sub = g_menu_model_get_item_link(modelo, i, G_MENU_LINK_SUBMENU)) {
        auto submenu = importar(sub, Clase::submenu, limpio, ventana, hechos);
        g_object_unref(sub);
        if (!submenu)
          return submenu;
        menu->hijos.push_back(*submenu);
        continue;
      }
      auto elemento = std::make_shared<Elemento>();
      elemento->clase = Clase::predefinido;
      elemento->accion = Accion::importada;
      elemento->texto = limpio;
      char* accion = nullptr;
      if (g_menu_model_get_item_attribute(modelo, i, G_MENU_ATTRIBUTE_ACTION, "s", &accion)) {
        elemento->accion_importada = accion;
        g_free(accion);
      }
      elemento->destino_importado = Variante(
          g_menu_model_get_item_attribute_value(modelo, i, G_MENU_ATTRIBUTE_TARGET, nullptr));
      char* atajo = nullptr;
      if (g_menu_model_get_item_attribute(modelo, i, "accel", "s", &atajo)) {
        elemento->atajo = atajo;
        g_free(atajo);
      }
      if (auto id = agregar(elemento, ventana, hechos); !id)
        return unexpected(id.error());
      menu->hijos.push_back(elemento);
    }
    return menu;
  }

  expected<std::uint32_t, Error> agregar(const std::shared_ptr<Elemento>& e,
                                         const std::string& ventana,
                                         std::vector<std::shared_ptr<Elemento>>& hechos) {
    auto id = recursos_->agregar(e, ventana);
    if (!id)
      return id;
    e->identificador = std::to_string(*id);
    hechos.push_back(e);
    return id;
  }

  // --- models, actions and the menu bar --------------------------------------------------

  // An item has its accelerator and its action only while a menu holds it: a menu that is shown
  // or still open as a resource, at any depth below it. An item removed from its menu, or whose
  // menu was closed or replaced, loses both, so pages that make and drop menus leave nothing
  // behind in the application's accelerator table or in the windows' action groups.
  void recoger() {
    std::set<std::uint32_t> vivos;
    std::vector<const Elemento*> pendientes;
    const auto raiz = [&](const Elemento* menu) {
      if (menu != nullptr)
        pendientes.push_back(menu);
    };
    raiz(menu_de_aplicacion_.get());
    for (const auto& [etiqueta, menu] : menus_de_ventana_)
      raiz(menu.get());
    recursos_->recorrer([&](const std::shared_ptr<Recurso>& recurso) {
      const auto* e = dynamic_cast<const Elemento*>(recurso.get());
      if (e != nullptr && e->clase == Clase::menu)
        raiz(e);
    });
    std::map<std::string, std::string> atajos;
    while (!pendientes.empty()) {
      const Elemento* e = pendientes.back();
      pendientes.pop_back();
      if (!vivos.insert(e->id).second)
        continue;
      if (!e->atajo.empty() && e->clase != Clase::predefinido) {
        atajos.emplace(std::string(grupo_de_acciones) + "." + e->nombre_de_accion(), e->atajo);
      }
      for (const auto& hijo : e->hijos)
        pendientes.push_back(hijo.get());
    }

    GtkApplication* aplicacion = nucleo_->aplicacion();
    for (auto it = atajos_.begin(); it != atajos_.end();) {
      const auto sigue = atajos.find(it->first);
      if (sigue != atajos.end() && sigue->second == it->second) {
        ++it;
        continue;
      }
      const char* ninguno[] = {nullptr};
      gtk_application_set_accels_for_action(aplicacion, it->first.c_str(), ninguno);
      it = atajos_.erase(it);
    }
    for (const auto& [accion, atajo] : atajos) {
      if (atajos_.contains(accion))
        continue;
      const char* uno[] = {atajo.c_str(), nullptr};
      gtk_application_set_accels_for_action(aplicacion, accion.c_str(), uno);
      atajos_.emplace(accion, atajo);
    }

    for (const auto& [etiqueta, grupo] : grupos_) {
      g_auto(GStrv) nombres = g_action_group_list_actions(G_ACTION_GROUP(grupo.get()));
      for (char** nombre = nombres; nombre != nullptr && *nombre != nullptr; ++nombre) {
        // Every action of the group is named "e" + the item's number.
        const std::uint64_t id = g_ascii_strtoull(*nombre + 1, nullptr, 10);
        if (!vivos.contains(static_cast<std::uint32_t>(id)))
          g_action_map_remove_action(G_ACTION_MAP(grupo.get()), *nombre);
      }
    }
  }

  GSimpleActionGroup* grupo_de(RegistroDeVentana& ventana) {
    auto& grupo = grupos_[ventana.etiqueta];
    if (!grupo) {
      grupo = Ref<GSimpleActionGroup>::adoptar(g_simple_action_group_new());
      gtk_widget_insert_action_group(GTK_WIDGET(ventana.ventana), grupo_de_acciones,
                                     G_ACTION_GROUP(grupo.get()));
    }
    return grupo.get();
  }

  // The action of an item of a page's own or of a predefined one, made on first use and kept
  // in step with the item.
  std::string accion_para(const std::shared_ptr<Elemento>& e, RegistroDeVentana& ventana) {
    GSimpleActionGroup* grupo = grupo_de(ventana);
    const std::string nombre = e->nombre_de_accion();
    GAction* existente = g_action_map_lookup_action(G_ACTION_MAP(grupo), nombre.c_str());
    GSimpleAction* accion = existente != nullptr ? G_SIMPLE_ACTION(existente) : nullptr;
    if (accion == nullptr) {
      accion = e->clase == Clase::casilla
                   ? g_simple_action_new_stateful(nombre.c_str(), nullptr,
                                                  g_variant_new_boolean(e->marcado))
                   : g_simple_action_new(nombre.c_str(), nullptr);
      auto* activacion = new Activacion{this, ventana.etiqueta, e};
      g_signal_connect_data(
          accion, "activate", G_CALLBACK(+[](GSimpleAction* a, GVariant*, gpointer datos) {
            auto* act = static_cast<Activacion*>(datos);
            act->facultad->activar(*act, a);
          }),
          activacion, [](gpointer datos, GClosure*) { delete static_cast<Activacion*>(datos); },
          GConnectFlags{});
      g_action_map_add_action(G_ACTION_MAP(grupo), G_ACTION(accion));
      g_object_unref(accion);
    }
    g_simple_action_set_enabled(accion, e->habilitado);
    if (e->clase == Clase::casilla) {
      g_simple_action_set_state(accion, g_variant_new_boolean(e->marcado));
    }
    return std::string(grupo_de_acciones) + "." + nombre;
  }

  Ref<GMenu> modelo_de(const Elemento& menu, RegistroDeVentana& ventana) {
    auto raiz = Ref<GMenu>::adoptar(g_menu_new());
    auto seccion = Ref<GMenu>::adoptar(g_menu_new());
    const auto cerrar_seccion = [&] {
      if (g_menu_model_get_n_items(G_MENU_MODEL(seccion.get())) == 0)
        return;
      g_menu_append_section(raiz.get(), nullptr, G_MENU_MODEL(seccion.get()));
      seccion = Ref<GMenu>::adoptar(g_menu_new());
    };
    for (const auto& hijo : menu.hijos) {
      if (hijo->es_separador()) {
        cerrar_seccion();
        continue;
      }
      GMenuItem* item = item_de(hijo, ventana);
      g_menu_append_item(seccion.get(), item);
      g_object_unref(item);
    }
    cerrar_seccion();
    return raiz;
  }

  GMenuItem* item_de(const std::shared_ptr<Elemento>& e, RegistroDeVentana& ventana) {
    const std::string texto = sin_mnemonicos(e->texto);
    if (e->clase == Clase::submenu) {
      auto sub = modelo_de(*e, ventana);
      GMenuItem* item = g_menu_item_new_submenu(texto.c_str(), G_MENU_MODEL(sub.get()));
      // GTK's menus keep a submenu insensitive while this action is disabled.
      const std::string accion = accion_para(e, ventana);
      g_menu_item_set_attribute(item, "submenu-action", "s", accion.c_str());
      return item;
    }
    GMenuItem* item = nullptr;
    if (e->clase == Clase::predefinido && e->accion == Accion::importada) {
      item = g_menu_item_new(texto.c_str(), nullptr);
      if (!e->accion_importada.empty()) {
        g_menu_item_set_action_and_target_value(item, e->accion_importada.c_str(),
                                                e->destino_importado.get());
      }
    } else {
      item = g_menu_item_new(texto.c_str(), accion_para(e, ventana).c_str());
    }
    if (!e->atajo.empty())
      g_menu_item_set_attribute(item, "accel", "s", e->atajo.c_str());
    if (e->clase == Clase::icono && e->icono) {
      GBytes* bytes = g_bytes_new(e->icono->rgba.data(), e->icono->rgba.size());
      GdkTexture* textura = gdk_memory_texture_new(
          static_cast<int>(e->icono->ancho), static_cast<int>(e->icono->alto), GDK_MEMORY_R8G8B8A8,
          bytes, static_cast<gsize>(e->icono->ancho) * 4);
      g_bytes_unref(bytes);
      g_menu_item_set_icon(item, G_ICON(textura));
      g_object_unref(textura);
    }
    return item;
  }

  // Every window shows its own menu, or the application's, whichever a page set; a window
  // for which no page set one keeps the default menu.
  void refrescar() {
    for (const auto& [etiqueta, registro] : nucleo_->ventanas()) {
      if (registro->liberada)
        continue;
      std::shared_ptr<Elemento> menu = menu_de_aplicacion_;
      if (const auto propio = menus_de_ventana_.find(etiqueta); propio != menus_de_ventana_.end()) {
        menu = propio->second;
      }
      if (!menu)
        continue;
      auto modelo = modelo_de(*menu, *registro);
      poner_barra(*registro, G_MENU_MODEL(modelo.get()));
      if (menu == menu_de_aplicacion_) {
        nucleo_->poner_menu(Ref<GMenuModel>::compartir(G_MENU_MODEL(modelo.get())));
      }
    }
    recoger();
  }

  static void poner_barra(RegistroDeVentana& ventana, GMenuModel* modelo) {
    if (ventana.barra_de_menu != nullptr) {
      gtk_popover_menu_bar_set_menu_model(GTK_POPOVER_MENU_BAR(ventana.barra_de_menu), modelo);
      return;
    }
    // The window's child is the box that holds the menu bar above everything else; the web
    // view itself may sit deeper, inside the drop target's frame.
    GtkWidget* caja = gtk_window_get_child(ventana.ventana);
    if (caja == nullptr || !GTK_IS_BOX(caja))
      return;
    ventana.barra_de_menu = gtk_popover_menu_bar_new_from_model(modelo);
    gtk_box_prepend(GTK_BOX(caja), ventana.barra_de_menu);
  }

  void hacer(Accion accion, RegistroDeVentana& ventana) {
    const auto editar = [&](const char* orden) {
      webkit_web_view_execute_editing_command(ventana.vista, orden);
    };
    switch (accion) {
      case Accion::copiar:
        editar(WEBKIT_EDITING_COMMAND_COPY);
        break;
      case Accion::cortar:
        editar(WEBKIT_EDITING_COMMAND_CUT);
        break;
      case Accion::pegar:
        editar(WEBKIT_EDITING_COMMAND_PASTE);
        break;
      case Accion::seleccionar_todo:
        editar(WEBKIT_EDITING_COMMAND_SELECT_ALL);
        break;
      case Accion::deshacer:
        editar(WEBKIT_EDITING_COMMAND_UNDO);
        break;
      case Accion::rehacer:
        editar(WEBKIT_EDITING_COMMAND_REDO);
        break;
      case Accion::minimizar:
        gtk_window_minimize(ventana.ventana);
        break;
      case Accion::maximizar:
        if (gtk_window_is_maximized(ventana.ventana)) {
          gtk_window_unmaximize(ventana.ventana);
        } else {
          gtk_window_maximize(ventana.ventana);
        }
        break;
      case Accion::pantalla_completa:
        if (gtk_window_is_fullscreen(ventana.ventana)) {
          gtk_window_unfullscreen(ventana.ventana);
        } else {
          gtk_window_fullscreen(ventana.ventana);
        }
        break;
      case Accion::cerrar_ventana:
        nucleo_->pedir_cierre(ventana.etiqueta);
        break;
      case Accion::salir:
        nucleo_->salir_ahora();
        break;
      case Accion::acerca_de: {
        const auto& identidad = nucleo_->contexto().identidad;
        gtk_show_about_dialog(ventana.ventana, "program-name", identidad.nombre.c_str(), "version",
                              identidad.version.texto.c_str(), nullptr);
        break;
      }
      case Accion::separador:
      case Accion::importada:
        break;
    }
  }

  static const TablaDeComandos<FacultadDeMenus, config::comandos::Menu> tabla;

  Nucleo* nucleo_ = nullptr;
  TablaDeRecursos* recursos_ = nullptr;
  Ref<GMenuModel> menu_por_defecto_;
  std::shared_ptr<Elemento> menu_de_aplicacion_;
  std::map<std::string, std::shared_ptr<Elemento>, std::less<>> menus_de_ventana_;
  std::map<std::string, Ref<GSimpleActionGroup>, std::less<>> grupos_;
  // The accelerators set in the application for items' actions, by detailed action name.
  std::map<std::string, std::string> atajos_;
};

using M = FacultadDeMenus;
using C = config::comandos::Menu;
const TablaDeComandos<M, C> M::tabla = {{
    {C::new_, &M::nuevo},
    {C::append, &M::anadir},
    {C::prepend, &M::anteponer},
    {C::insert, &M::insertar},
    {C::remove, &M::quitar},
    {C::remove_at, &M::quitar_en},
    {C::items, &M::elementos},
    {C::get, &M::obtener},
    {C::popup, &M::emergente},
    {C::create_default, &M::por_defecto},
    {C::set_as_app_menu, &M::como_menu_de_aplicacion},
    {C::set_as_window_menu, &M::como_menu_de_ventana},
    {C::text, &M::texto},
    {C::set_text, &M::poner_texto},
    {C::is_enabled, &M::habilitado},
    {C::set_enabled, &M::poner_habilitado},
    {C::set_accelerator, &M::poner_atajo},
    {C::set_as_windows_menu_for_nsapp, &M::solo_macos_},
    {C::set_as_help_menu_for_nsapp, &M::solo_macos_},
    {C::is_checked, &M::marcado},
    {C::set_checked, &M::poner_marcado},
    {C::set_icon, &M::poner_icono},
}};

}  // namespace

std::unique_ptr<Facultad> crear_facultad_de_menus() {
  return std::make_unique<FacultadDeMenus>();
}

}  // namespace velmor::shell
