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
// Choosing an item is acciones_de_menu's business. Accelerators are written like
// "CmdOrCtrl+Shift+K" and read as the menu vocabulary reads them (Command and Control are both
// the Control key here).
#include <algorithm>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "shell/facultades/acciones_de_menu.hpp"
#include "shell/facultades/argumentos.hpp"
#include "shell/facultades/elemento_de_menu.hpp"
#include "shell/facultades/estandar.hpp"
#include "shell/facultades/importacion_de_menus.hpp"
#include "shell/facultades/modelos_de_menu.hpp"
#include "shell/nucleo.hpp"

namespace velmor::shell {
namespace {

constexpr std::string_view solo_macos = "it is an item of the macOS application menu";

// Each command reads its arguments, finds the elements by resource id, changes the stored tree and
// then calls refrescar, which rebuilds the GMenu models of the windows that show a page's menu.
// The element tree is the only state that is edited; models are derived from it and replaced as a
// whole. Arguments are checked before the tree is touched, so a rejected command leaves the menus
// as they were.
class FacultadDeMenus final : public Facultad {
 public:
  std::string_view nombre() const override { return "menu"; }
  expected<void, Error> iniciar(Nucleo& nucleo) override {
    // The pointers and the actions must be set before the removal callback is registered, because
    // recoger uses all of them. Commands depend on them too, so this has to run before invocar.
    nucleo_ = &nucleo;
    recursos_ = &tabla_de_recursos(nucleo);
    acciones_.emplace(nucleo);
    recursos_->al_quitar([this] { recoger(); });
    return {};
  }
  ResultadoDeComando invocar(std::string_view comando, const Json& argumentos,
                             ContextoDeLlamada& llamada) override {
    return despachar<FacultadDeMenus>(*this, tabla, comando, argumentos, llamada);
  }

 private:
  // --- reading arguments ---------------------------------------------------------------

  expected<std::shared_ptr<ElementoDeMenu>, Error> elemento_de(const Argumentos& args,
                                                               std::string_view nombre,
                                                               ContextoDeLlamada& llamada) {
    // The range keeps the later cast to 32 bits lossless and excludes 0. The lookup goes by the
    // calling window's label, so an id is read as one of that window's resources.
    VELMOR_TOMAR(id, args.entero(nombre, 1, UINT32_MAX));
    auto elemento =
        recursos_->buscar<ElementoDeMenu>(static_cast<std::uint32_t>(id), llamada.ventana.etiqueta);
    if (!elemento)
      return unexpected(Error("there is no menu or menu item " + std::to_string(id)));
    return elemento;
  }

  // The commands that work on a list of children start here, so that an item without children is
  // refused by name before anything else happens.
  expected<std::shared_ptr<ElementoDeMenu>, Error> con_hijos(const Argumentos& args,
                                                             ContextoDeLlamada& llamada) {
    VELMOR_TOMAR(elemento, elemento_de(args, "rid", llamada));
    if (!elemento->tiene_hijos()) {
      return unexpected(
          Error("resource " + std::to_string(elemento->id) + " is not a menu or submenu"));
    }
    return elemento;
  }

  // The children named by `items`, checked to fit into `menu`.
  expected<std::vector<std::shared_ptr<ElementoDeMenu>>, Error> hijos_para(
      const Argumentos& args, const ElementoDeMenu* menu, ContextoDeLlamada& llamada) {
    VELMOR_TOMAR(ids, args.lista_de_enteros("items", 1, UINT32_MAX));
    std::vector<std::shared_ptr<ElementoDeMenu>> hijos;
    // The whole list is resolved before it is returned, so one bad id fails the command without
    // part of the list having been inserted.
    for (std::int64_t id : ids) {
      auto hijo = recursos_->buscar<ElementoDeMenu>(static_cast<std::uint32_t>(id),
                                                    llamada.ventana.etiqueta);
      if (!hijo)
        return unexpected(Error("there is no menu item " + std::to_string(id)));
      if (hijo->clase == ClaseDeMenu::menu) {
        return unexpected(
            Error("menu " + std::to_string(id) + " cannot be an item of another menu"));
      }
      // If menu A holds submenu B, putting A into B would close a cycle, and a walk down the tree
      // would never end. A null `menu` means the parent is still being made, so no child can hold
      // it yet.
      if (menu != nullptr && contiene(*hijo, *menu))
        return unexpected(Error("submenu " + std::to_string(id) + " would contain itself"));
      hijos.push_back(std::move(hijo));
    }
    return hijos;
  }

  // `que_no_es` ends the error message and brings its own article: "a Menu" gives "resource 7 is
  // not a Menu".
  expected<std::shared_ptr<ElementoDeMenu>, Error> de_clase(const Argumentos& args,
                                                            ContextoDeLlamada& llamada,
                                                            ClaseDeMenu clase,
                                                            std::string_view que_no_es) {
    VELMOR_TOMAR(e, elemento_de(args, "rid", llamada));
    if (e->clase != clase)
      return unexpected(
          Error("resource " + std::to_string(e->id) + " is not " + std::string(que_no_es)));
    return e;
  }

  // The enabled state is read and set through this check as well, so a Menu and a separator refuse
  // those commands just as they refuse the text ones.
  expected<std::shared_ptr<ElementoDeMenu>, Error> con_texto(const Argumentos& args,
                                                             ContextoDeLlamada& llamada) {
    VELMOR_TOMAR(e, elemento_de(args, "rid", llamada));
    if (e->clase == ClaseDeMenu::menu || e->es_separador())
      return unexpected(Error("resource " + std::to_string(e->id) + " has no text"));
    return e;
  }

  // A page's accelerator in GTK's syntax; nothing for none.
  static expected<std::string, Error> atajo_de_la_pagina(const Argumentos& args,
                                                         const std::optional<std::string>& texto) {
    if (!texto)
      return std::string();
    std::optional<std::string> gtk = leer_acelerador(*texto);
    if (!gtk) {
      return unexpected(
          Error(args.error("accelerator", "\"" + *texto + "\" is not an accelerator")));
    }
    return std::move(*gtk);
  }

  // No id is a valid answer and yields a null image, which is how an icon is left out or cleared.
  // An id that finds no image is an error.
  expected<std::shared_ptr<Imagen>, Error> icono_de(std::optional<std::int64_t> id,
                                                    ContextoDeLlamada& llamada) {
    if (!id)
      return std::shared_ptr<Imagen>();
    auto imagen =
        recursos_->buscar<Imagen>(static_cast<std::uint32_t>(*id), llamada.ventana.etiqueta);
    if (!imagen)
      return unexpected(Error("there is no image " + std::to_string(*id)));
    return imagen;
  }

  // --- commands ------------------------------------------------------------------------

  ResultadoDeComando nuevo(const Argumentos& args, ContextoDeLlamada& llamada) {
    VELMOR_TOMAR(nombre, args.texto("kind"));
    const std::optional<ClaseDeMenu> clase = clase_llamada(nombre);
    if (!clase) {
      return unexpected(Error(args.error("kind",
                                         "one of Menu, Submenu, MenuItem, Check, Icon and "
                                         "Predefined was expected")));
    }
    Json opciones = args.miembro("options").value_or(Json::objeto({}));
    // An explicit null counts the same as leaving `options` out; other values that are not objects
    // are refused.
    if (opciones.es_nulo())
      opciones = Json::objeto({});
    if (!opciones.es_objeto())
      return unexpected(Error(args.error("options", "an object was expected")));
    const Argumentos op(opciones, llamada.comando);
    auto elemento = std::make_shared<ElementoDeMenu>();
    elemento->clase = *clase;
    VELMOR_TOMAR(identificador, op.texto_opcional("id"));
    VELMOR_TOMAR(texto, op.texto_opcional("text"));
    VELMOR_TOMAR(habilitado, op.booleano_opcional("enabled"));
    // Options that do not suit the kind are not read: `checked` on a MenuItem, for example, is
    // ignored rather than rejected.
    elemento->texto = texto.value_or("");
    elemento->habilitado = habilitado.value_or(true);

    if (elemento->clase == ClaseDeMenu::predefinido) {
      // For this kind `item` is required. An unknown name and a known name without an element here
      // give different errors, so the page can tell a typing mistake from a desktop that lacks the
      // item.
      VELMOR_TOMAR(cual, op.texto("item"));
      const Predefinido* p = predefinido_llamado(cual);
      if (p == nullptr) {
        return unexpected(
            Error(op.error("item", "\"" + cual + "\" is not a predefined menu item")));
      }
      if (!p->elemento) {
        return unexpected(Error("the predefined item " + cual +
                                " is not available on this desktop: " + std::string(solo_macos)));
      }
      elemento->estandar = p->elemento;
      // Labels and key equivalents are the default menu's; the keys work through it, so an
      // item here only shows them.
      if (!texto)
        elemento->texto = etiqueta_estandar(*p->elemento, nombre_mostrado());
      elemento->atajo = acelerador_gtk(fila_de(*p->elemento).atajo);
    }
    if (elemento->clase == ClaseDeMenu::casilla) {
      VELMOR_TOMAR(marcado, op.booleano_opcional("checked"));
      elemento->marcado = marcado.value_or(false);
    }
    // A missing accelerator comes back as an empty string, while one that cannot be read fails the
    // command before the element is registered.
    if (elemento->toma_atajo()) {
      VELMOR_TOMAR(escrito, op.texto_opcional("accelerator"));
      VELMOR_TOMAR(atajo, atajo_de_la_pagina(op, escrito));
      elemento->atajo = std::move(atajo);
    }
    if (elemento->clase == ClaseDeMenu::icono) {
      VELMOR_TOMAR(icono, op.entero_opcional("icon", 1, UINT32_MAX));
      VELMOR_TOMAR(imagen, icono_de(icono, llamada));
      elemento->icono = std::move(imagen);
    }
    if (elemento->tiene_hijos() && op.miembro("items")) {
      // The children are attached before the element enters the table, so a bad child id leaves no
      // half-made menu behind.
      VELMOR_TOMAR(hijos, hijos_para(op, nullptr, llamada));
      elemento->hijos = std::move(hijos);
    }
    auto id = recursos_->agregar(elemento, llamada.ventana.etiqueta);
    if (!id)
      return unexpected(Error(id.error()));
    // The fallback identifier is the table id, which is known only after agregar. A page's own
    // `id` is taken as given, without checking whether another item already uses it.
    elemento->identificador = identificador.value_or(std::to_string(*id));
    // A new element is not yet part of a shown menu, so no model needs rebuilding; only the set of
    // menus that keep their actions may have grown.
    recoger();
    return Json::lista({Json::entero(*id), Json::texto(elemento->identificador)});
  }

  // The position is worked out by the callback inside poner_en, once the menu has been found, so
  // appending uses the size the menu has just before the insertion.
  ResultadoDeComando anadir(const Argumentos& args, ContextoDeLlamada& llamada) {
    return poner_en(args, llamada, [](ElementoDeMenu& menu) { return menu.hijos.size(); });
  }

  ResultadoDeComando anteponer(const Argumentos& args, ContextoDeLlamada& llamada) {
    return poner_en(args, llamada, [](ElementoDeMenu&) { return std::size_t{0}; });
  }

  ResultadoDeComando insertar(const Argumentos& args, ContextoDeLlamada& llamada) {
    VELMOR_TOMAR(posicion, args.entero("position", 0, INT32_MAX));
    VELMOR_TOMAR(menu, con_hijos(args, llamada));
    // A position equal to the size is allowed and appends: with 3 items, 3 is accepted and 4 is
    // refused. Without this check the iterator in poner_en would run past the end.
    if (static_cast<std::size_t>(posicion) > menu->hijos.size()) {
      return unexpected(Error(args.error(
          "position", "the menu has only " + std::to_string(menu->hijos.size()) + " items")));
    }
    return poner_en(args, llamada, [posicion](ElementoDeMenu&) { return std::size_t(posicion); });
  }

  // Shared by append, prepend and insert, which differ only in `donde`. It must return at most the
  // number of children. The new items go in as one block in the order given: inserting [8, 9] at 1
  // into [5, 6] gives [5, 8, 9, 6].
  ResultadoDeComando poner_en(const Argumentos& args, ContextoDeLlamada& llamada,
                              const std::function<std::size_t(ElementoDeMenu&)>& donde) {
    VELMOR_TOMAR(menu, con_hijos(args, llamada));
    VELMOR_TOMAR(hijos, hijos_para(args, menu.get(), llamada));
    const std::size_t posicion = donde(*menu);
    menu->hijos.insert(menu->hijos.begin() + static_cast<std::ptrdiff_t>(posicion), hijos.begin(),
                       hijos.end());
    refrescar();
    return Json::nulo();
  }

  // This takes the item out of the menu's list and leaves its table entry alone, so the page can
  // still use the item or put it elsewhere.
  ResultadoDeComando quitar(const Argumentos& args, ContextoDeLlamada& llamada) {
    VELMOR_TOMAR(menu, con_hijos(args, llamada));
    VELMOR_TOMAR(id, args.entero("item", 1, UINT32_MAX));
    // Nothing keeps the same item from being listed twice in a menu; only its first occurrence
    // goes.
    const auto hijo = std::find_if(menu->hijos.begin(), menu->hijos.end(),
                                   [id](const auto& h) { return h->id == id; });
    if (hijo == menu->hijos.end()) {
      return unexpected(
          Error("item " + std::to_string(id) + " is not in menu " + std::to_string(menu->id)));
    }
    menu->hijos.erase(hijo);
    refrescar();
    return Json::nulo();
  }

  ResultadoDeComando quitar_en(const Argumentos& args, ContextoDeLlamada& llamada) {
    VELMOR_TOMAR(menu, con_hijos(args, llamada));
    VELMOR_TOMAR(posicion, args.entero("position", 0, INT32_MAX));
    // A position past the end is answered with null instead of an error: with 3 items, 2 is the
    // last one that removes something.
    if (static_cast<std::size_t>(posicion) >= menu->hijos.size())
      return Json::nulo();
    const auto hijo = menu->hijos.begin() + static_cast<std::ptrdiff_t>(posicion);
    // The answer is built first because erasing invalidates the iterator and may drop the last
    // reference to the item.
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

  // Only direct children are searched, not those of submenus. Identifiers may repeat, in which
  // case the first match in menu order is returned.
  ResultadoDeComando obtener(const Argumentos& args, ContextoDeLlamada& llamada) {
    VELMOR_TOMAR(menu, con_hijos(args, llamada));
    VELMOR_TOMAR(identificador, args.texto("id"));
    for (const auto& hijo : menu->hijos) {
      if (hijo->identificador == identificador)
        return referencia(*hijo);
    }
    return Json::nulo();
  }

  // The point is brought into the scene's coordinates from either the web view or the pointer,
  // then a popover is built from a fresh model and hung there. The command answers as soon as the
  // popover is asked to open and does not wait for a choice.
  ResultadoDeComando emergente(const Argumentos& args, ContextoDeLlamada& llamada) {
    VELMOR_TOMAR(menu, con_hijos(args, llamada));
    VELMOR_TOMAR(etiqueta, args.texto_opcional("window"));
    RegistroDeVentana* ventana = etiqueta ? nucleo_->ventana(*etiqueta) : &llamada.ventana;
    // A released window may still have a record, so it is treated like an unknown label.
    if (ventana == nullptr || ventana->liberada) {
      return unexpected(Error("there is no window labelled `" + etiqueta.value_or("") + "`"));
    }
    // The pop-up hangs from the scene, the web view's container of its own size.
    GtkWidget* contenedor = GTK_WIDGET(ventana->escena);
    if (!gtk_widget_get_mapped(contenedor))
      return unexpected(Error("the window is not shown, so nothing can pop up over it"));
    graphene_point_t punto = GRAPHENE_POINT_INIT(0, 0);
    bool situado = false;
    // A null `at` means the same as none and falls through to the pointer.
    if (auto en = args.miembro("at"); en && !en->es_nulo()) {
      const Argumentos at(*en, llamada.comando);
      if (!en->es_objeto())
        return unexpected(Error(args.error("at", "an object {x, y} was expected")));
      VELMOR_TOMAR(x, at.numero("x"));
      VELMOR_TOMAR(y, at.numero("y"));
      // The page's point is relative to the web view, whose origin need not coincide with the
      // container's, hence the conversion.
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
        return unexpected(Error("the pointer is not over the window; give `at`"));
      }
      double tx = 0;
      double ty = 0;
      // Surface coordinates include what surrounds the window widget, such as its shadow, so the
      // offset is taken off first. A pointer at 300 on the surface with an offset of 25 is at 275
      // in the window.
      gtk_native_get_surface_transform(GTK_NATIVE(ventana->ventana), &tx, &ty);
      const graphene_point_t en_ventana =
          GRAPHENE_POINT_INIT(static_cast<float>(sx - tx), static_cast<float>(sy - ty));
      situado =
          gtk_widget_compute_point(GTK_WIDGET(ventana->ventana), contenedor, &en_ventana, &punto);
    }
    // The conversion fails when the two widgets have no common ancestor or a transform cannot be
    // applied; `punto` is then not usable.
    if (!situado)
      return unexpected(Error("the point is not inside the window"));
    auto modelo = modelo_de(*menu, *ventana, *acciones_);
    GtkWidget* emergente = gtk_popover_menu_new_from_model(G_MENU_MODEL(modelo.get()));
    // A popover parented by hand is not removed by GTK when it closes. The parent keeps it until
    // gtk_widget_unparent, which the closed handler below arranges.
    gtk_widget_set_parent(emergente, contenedor);
    // The popover points at a rectangle, so the point becomes one of a single pixel, with
    // fractions cut off: 12.8 becomes 12.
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
    // Once a page has set an application menu, the core's menu is that page's, so the copy saved
    // beforehand is preferred.
    GMenuModel* modelo = menu_por_defecto_ ? menu_por_defecto_.get() : nucleo_->menu();
    if (modelo == nullptr)
      return unexpected(Error("the application has no default menu"));
    VELMOR_TOMAR(menu, importar_menu(modelo, *recursos_, llamada.ventana.etiqueta));
    return Json::lista({Json::entero(menu->id), Json::texto(menu->identificador)});
  }

  ResultadoDeComando como_menu_de_aplicacion(const Argumentos& args, ContextoDeLlamada& llamada) {
    VELMOR_TOMAR(menu, de_clase(args, llamada, ClaseDeMenu::menu, "a Menu"));
    // The default must be saved before refrescar, which hands the page's menu to the core in its
    // place. Later calls keep the copy already saved.
    if (!menu_por_defecto_)
      menu_por_defecto_ = Ref<GMenuModel>::compartir(nucleo_->menu());
    // The old menu is held here so that it can still be named in the answer after it has been
    // replaced.
    std::shared_ptr<ElementoDeMenu> anterior = std::exchange(menu_de_aplicacion_, menu);
    refrescar();
    return anterior ? referencia(*anterior) : Json::nulo();
  }

  // The menu is looked up among the calling window's resources, but `window` may name another
  // window to show it. Without `window` the caller's own window is meant.
  ResultadoDeComando como_menu_de_ventana(const Argumentos& args, ContextoDeLlamada& llamada) {
    VELMOR_TOMAR(menu, de_clase(args, llamada, ClaseDeMenu::menu, "a Menu"));
    VELMOR_TOMAR(etiqueta, args.texto_opcional("window"));
    const std::string ventana = etiqueta.value_or(llamada.ventana.etiqueta);
    RegistroDeVentana* registro = nucleo_->ventana(ventana);
    if (registro == nullptr || registro->liberada)
      return unexpected(Error("there is no window labelled `" + ventana + "`"));
    // The lookup makes an empty entry for a window that has none, so the first call finds no
    // previous menu and answers null. The label was checked above, so an unknown one adds no
    // entry.
    auto& puesto = menus_de_ventana_[ventana];
    std::shared_ptr<ElementoDeMenu> anterior = std::exchange(puesto, menu);
    refrescar();
    return anterior ? referencia(*anterior) : Json::nulo();
  }

  ResultadoDeComando texto(const Argumentos& args, ContextoDeLlamada& llamada) {
    VELMOR_TOMAR(e, con_texto(args, llamada));
    return Json::texto(e->texto);
  }

  // The text is stored as the page wrote it, and an empty one is accepted.
  ResultadoDeComando poner_texto(const Argumentos& args, ContextoDeLlamada& llamada) {
    VELMOR_TOMAR(e, con_texto(args, llamada));
    VELMOR_TOMAR(texto, args.texto("text"));
    e->texto = std::move(texto);
    refrescar();
    return Json::nulo();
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

  // A missing accelerator removes the present one. The new one is read before the element changes,
  // so an unreadable text keeps the old accelerator.
  ResultadoDeComando poner_atajo(const Argumentos& args, ContextoDeLlamada& llamada) {
    VELMOR_TOMAR(e, elemento_de(args, "rid", llamada));
    if (!e->toma_atajo())
      return unexpected(Error("resource " + std::to_string(e->id) + " takes no accelerator"));
    VELMOR_TOMAR(escrito, args.texto_opcional("accelerator"));
    VELMOR_TOMAR(atajo, atajo_de_la_pagina(args, escrito));
    e->atajo = std::move(atajo);
    refrescar();
    return Json::nulo();
  }

  ResultadoDeComando marcado(const Argumentos& args, ContextoDeLlamada& llamada) {
    VELMOR_TOMAR(e, de_clase(args, llamada, ClaseDeMenu::casilla, "a Check item"));
    return Json::booleano(e->marcado);
  }

  ResultadoDeComando poner_marcado(const Argumentos& args, ContextoDeLlamada& llamada) {
    VELMOR_TOMAR(e, de_clase(args, llamada, ClaseDeMenu::casilla, "a Check item"));
    VELMOR_TOMAR(marcado, args.booleano("checked"));
    e->marcado = marcado;
    refrescar();
    return Json::nulo();
  }

  // A null or missing `icon` clears the picture. The item shares ownership of the image, so it
  // keeps it even if the image leaves the resource table.
  ResultadoDeComando poner_icono(const Argumentos& args, ContextoDeLlamada& llamada) {
    VELMOR_TOMAR(e, de_clase(args, llamada, ClaseDeMenu::icono, "an Icon item"));
    VELMOR_TOMAR(icono, args.entero_opcional("icon", 1, UINT32_MAX));
    VELMOR_TOMAR(imagen, icono_de(icono, llamada));
    e->icono = std::move(imagen);
    refrescar();
    return Json::nulo();
  }

  ResultadoDeComando solo_macos_(const Argumentos&, ContextoDeLlamada& llamada) {
    return sin_sentido_aqui(llamada, "only macOS has a windows menu and a help menu");
  }

  // --- what the windows show -----------------------------------------------------------

  // The name About and Quit carry, as in the default menu; asked of the desktop once.
  std::optional<std::string_view> nombre_mostrado() {
    // The outer optional tells whether the desktop was asked, the inner one whether it had a name,
    // so a failed search is remembered too. The returned view points into the member, which is not
    // assigned again.
    if (!nombre_mostrado_)
      nombre_mostrado_ = nombre_de_la_aplicacion(nucleo_->contexto().ajustes.identificador);
    if (!*nombre_mostrado_)
      return std::nullopt;
    return **nombre_mostrado_;
  }

  // Every window shows its own menu, or the application's, whichever a page set; a window
  // for which no page set one keeps the default menu.
  void refrescar() {
    for (const auto& [etiqueta, registro] : nucleo_->ventanas()) {
      if (registro->liberada)
        continue;
      // A window's own menu wins over the application's. The choice is made anew on each run, so
      // setting the application menu does not disturb a window that has its own.
      std::shared_ptr<ElementoDeMenu> menu = menu_de_aplicacion_;
      if (const auto propio = menus_de_ventana_.find(etiqueta); propio != menus_de_ventana_.end())
        menu = propio->second;
      // Neither kind was set, so the bar is left untouched and goes on showing the default menu.
      if (!menu)
        continue;
      // The model is built per window, because modelo_de takes the window's record along with the
      // menu.
      auto modelo = modelo_de(*menu, *registro, *acciones_);
      mostrar_en_la_barra(*registro, G_MENU_MODEL(modelo.get()));
      // The core gets the model only when the window shows the application's menu; a menu meant
      // for a single window must not become everyone's.
      if (menu == menu_de_aplicacion_)
        nucleo_->poner_menu(Ref<GMenuModel>::compartir(G_MENU_MODEL(modelo.get())));
    }
    // This comes last, when the bars already have their new models, so that the actions of items
    // just taken out can be let go.
    recoger();
  }

  // The menus that keep their items' actions: those shown, and every Menu still open.
  void recoger() {
    std::vector<const ElementoDeMenu*> menus;
    // Shown menus are added from the members because a page may have closed their resources while
    // they are still in a bar; the table alone would miss them. A menu that is both shown and open
    // is listed twice.
    if (menu_de_aplicacion_)
      menus.push_back(menu_de_aplicacion_.get());
    for (const auto& [etiqueta, menu] : menus_de_ventana_) {
      if (menu)
        menus.push_back(menu.get());
    }
    recursos_->recorrer([&](const std::shared_ptr<Recurso>& recurso) {
      const auto* e = dynamic_cast<const ElementoDeMenu*>(recurso.get());
      // Submenus and items are not listed by themselves, only the Menu at the top of a tree. The
      // raw pointers are needed just for this call, during which the table and the members own the
      // menus.
      if (e != nullptr && e->clase == ClaseDeMenu::menu)
        menus.push_back(e);
    });
    acciones_->recoger(menus);
  }

  static const TablaDeComandos<FacultadDeMenus, config::comandos::Menu> tabla;

  Nucleo* nucleo_ = nullptr;
  TablaDeRecursos* recursos_ = nullptr;
  // Optional because it needs the core, which is known only in iniciar.
  std::optional<AccionesDeMenus> acciones_;
  // Empty until asked; holding an empty optional once the desktop gave no name.
  std::optional<std::optional<std::string>> nombre_mostrado_;
  // The menu the application had before a page replaced it; create_default goes on copying from
  // it.
  Ref<GMenuModel> menu_por_defecto_;
  // Owned jointly with the resource table, so the menu stays in the bars after the page closes its
  // resource.
  std::shared_ptr<ElementoDeMenu> menu_de_aplicacion_;
  // Keyed by window label. An entry overrides the application menu for that window and owns its
  // menu in the same way.
  std::map<std::string, std::shared_ptr<ElementoDeMenu>, std::less<>> menus_de_ventana_;
};

using M = FacultadDeMenus;
using C = config::comandos::Menu;
// Pairs each command with its handler for despachar. A new command needs an entry here as well as
// a method; both macOS-only commands share one handler that rejects them.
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

// The object comes back without a core, so the caller has to run iniciar before sending it
// commands.
std::unique_ptr<Facultad> crear_facultad_de_menus() {
  return std::make_unique<FacultadDeMenus>();
}

}  // namespace velmor::shell
