// Building a window: the web view with its hooks attached first, then the window around it.
#include <algorithm>
#include <string>
#include <utility>

#include "config/ajustes.hpp"
#include "shell/guiones_de_las_paginas.hpp"
#include "shell/mundo.hpp"
#include "shell/nucleo.hpp"
#include "shell/puente.hpp"
#include "url/url.hpp"

namespace velmor::shell {
namespace {

const char* uri_de_la_accion(WebKitNavigationAction* accion) {
  WebKitURIRequest* peticion = webkit_navigation_action_get_request(accion);
  return peticion == nullptr ? nullptr : webkit_uri_request_get_uri(peticion);
}

// WebKit gives an action a mouse button only when a trusted event of the user's started it: a
// click, or a key on a link. A script's click(), a synthetic event, window.open or a change of
// location carry none, also while they run in answer to the user.
Iniciativa iniciativa_de(WebKitNavigationAction* accion) {
  if (accion == nullptr || !webkit_navigation_action_is_user_gesture(accion))
    return Iniciativa::de_la_pagina;
  return webkit_navigation_action_get_mouse_button(accion) != 0
             ? Iniciativa::del_usuario
             : Iniciativa::en_respuesta_al_usuario;
}

// Every navigation of every frame, the first load included, and every navigation that would
// open a new window arrive here. A request without a URL, or one that does not parse, is
// cancelled without asking the hook.
gboolean al_decidir_politica(WebKitWebView* /*vista*/, WebKitPolicyDecision* decision,
                             WebKitPolicyDecisionType tipo, gpointer datos) {
  if (tipo != WEBKIT_POLICY_DECISION_TYPE_NAVIGATION_ACTION &&
      tipo != WEBKIT_POLICY_DECISION_TYPE_NEW_WINDOW_ACTION) {
    return FALSE;  // responses are the desktop layer's to decide
  }
  auto* registro = static_cast<RegistroDeVentana*>(datos);
  WebKitNavigationAction* accion = webkit_navigation_policy_decision_get_navigation_action(
      WEBKIT_NAVIGATION_POLICY_DECISION(decision));
  const char* texto = accion == nullptr ? nullptr : uri_de_la_accion(accion);
  if (texto == nullptr || *texto == '\0') {
    webkit_policy_decision_ignore(decision);
    return TRUE;
  }
  auto url = url::parse(texto);
  if (!url || !registro->al_navegar || !registro->al_navegar(*url, iniciativa_de(accion))) {
    webkit_policy_decision_ignore(decision);
  } else if (tipo != WEBKIT_POLICY_DECISION_TYPE_NAVIGATION_ACTION ||
             !registro->retener_la_navegacion || !registro->retener_la_navegacion(*url, decision)) {
    webkit_policy_decision_use(decision);
  }
  return TRUE;
}

// A page asks for a new web view: a script opening a window, or a link or form aimed at one
// that the navigation step let through. The answer is always "no web view".
GtkWidget* al_crear_vista(WebKitWebView* /*vista*/, WebKitNavigationAction* accion,
                          gpointer datos) {
  auto* registro = static_cast<RegistroDeVentana*>(datos);
  const char* texto = accion == nullptr ? nullptr : uri_de_la_accion(accion);
  const std::string direccion = texto == nullptr || *texto == '\0' ? "about:blank" : texto;
  if (auto url = url::parse(direccion); url && registro->al_pedir_ventana) {
    (void)registro->al_pedir_ventana(std::move(*url), iniciativa_de(accion),
                                     CaracteristicasDeVentana{});
  }
  return nullptr;
}

gboolean al_pedir_cierre_de_ventana(GtkWindow* /*ventana*/, gpointer datos) {
  auto* registro = static_cast<RegistroDeVentana*>(datos);
  // Not now: the close request is queued and decided by the life cycle.
  registro->nucleo->pedir_cierre(registro->etiqueta);
  return TRUE;
}

void al_destruir_ventana(GtkWidget* /*ventana*/, gpointer datos) {
  auto* registro = static_cast<RegistroDeVentana*>(datos);
  struct Aviso {
    Nucleo* nucleo;
    std::string etiqueta;
  };
  // The window detaches itself first, then the closed step runs from the loop.
  registro->conexiones.clear();
  g_idle_add_full(
      G_PRIORITY_DEFAULT,
      [](gpointer d) -> gboolean {
        auto* aviso = static_cast<Aviso*>(d);
        aviso->nucleo->al_cerrarse_ventana(aviso->etiqueta);
        return G_SOURCE_REMOVE;
      },
      new Aviso{registro->nucleo, registro->etiqueta},
      [](gpointer d) { delete static_cast<Aviso*>(d); });
}

// What the window adds around the web view, in each direction: its minimum size less the web
// view's, since the web view's minimum is what bounds the window's (nothing beside it is
// wider than it, nothing around it can shrink below its own minimum).
Tamano lo_que_anade_la_ventana(GtkWindow* ventana, GtkWidget* vista) {
  int vista_ancho = 0;
  int vista_alto = 0;
  gtk_widget_get_size_request(vista, &vista_ancho, &vista_alto);
  int ventana_ancho = 0;
  int ventana_alto = 0;
  gtk_widget_measure(GTK_WIDGET(ventana), GTK_ORIENTATION_HORIZONTAL, -1, &ventana_ancho, nullptr,
                     nullptr, nullptr);
  gtk_widget_measure(GTK_WIDGET(ventana), GTK_ORIENTATION_VERTICAL, ventana_ancho, &ventana_alto,
                     nullptr, nullptr, nullptr);
  return {static_cast<double>(std::max(0, ventana_ancho - vista_ancho)),
          static_cast<double>(std::max(0, ventana_alto - vista_alto))};
}

}  // namespace

void mostrar_en_la_barra(RegistroDeVentana& registro, GMenuModel* menu) {
  gtk_popover_menu_bar_set_menu_model(registro.barra_de_menu, menu);
  gtk_widget_set_visible(GTK_WIDGET(registro.barra_de_menu), menu != nullptr ? TRUE : FALSE);
}

expected<void, Error> Nucleo::construir_ventana(DescripcionDeVentana descripcion) {
  if (ventanas_.contains(descripcion.etiqueta)) {
    return unexpected(
        Error{"a window with the label `" + descripcion.etiqueta + "` already exists"});
  }
  registrar_esquema_privado();

  auto registro = std::make_unique<RegistroDeVentana>();
  registro->etiqueta = descripcion.etiqueta;
  registro->nucleo = this;
  registro->al_navegar = std::move(descripcion.al_navegar);
  registro->al_pedir_ventana = std::move(descripcion.al_pedir_ventana);
  registro->al_fallar_la_carga = std::move(descripcion.al_fallar_la_carga);
  registro->al_caer_el_contenido = std::move(descripcion.al_caer_el_contenido);
  registro->al_recibir_un_error = std::move(descripcion.al_recibir_un_error);
  registro->al_empezar_de_nuevo = std::move(descripcion.al_empezar_de_nuevo);
  registro->primera_pagina = std::string(config::origen_privado) + '/' + descripcion.primera_pagina;

  registro->contenido = Ref<WebKitUserContentManager>::adoptar(webkit_user_content_manager_new());
  // Clicks on links with a download attribute lose their default action in the page itself,
  // from the shell's world (shell/guiones/sin_descargas.js); the page's own script world is left
  // as the engine made it. A link outside the document, clicked by script, becomes a download
  // that the network session cancels (desktop/vista_web.cpp), or, to another origin, the
  // ordinary navigation the engine makes of it.
  g_autoptr(WebKitUserScript) sin_descargas = webkit_user_script_new_for_world(
      guiones::sin_descargas, WEBKIT_USER_CONTENT_INJECT_ALL_FRAMES,
      WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, mundo_de_scripts_propio, nullptr, nullptr);
  webkit_user_content_manager_add_script(registro->contenido.get(), sin_descargas);

  auto ajustes = Ref<WebKitSettings>::adoptar(webkit_settings_new());
  webkit_settings_set_enable_developer_extras(ajustes.get(), FALSE);
  // Every request for a new window must reach the new-window hook, scripted ones included.
  webkit_settings_set_javascript_can_open_windows_automatically(ajustes.get(), TRUE);

  // Media plays without a user's gesture, with its sound: the settings lift the gesture
  // requirement, and without a policy of its own the engine would still allow muted playback
  // only. The policy is fixed when the view is made.
  auto politicas = Ref<WebKitWebsitePolicies>::adoptar(
      webkit_website_policies_new_with_policies("autoplay", WEBKIT_AUTOPLAY_ALLOW, nullptr));

  auto* vista = WEBKIT_WEB_VIEW(
      g_object_new(WEBKIT_TYPE_WEB_VIEW, "web-context", contexto_web_.get(), "network-session",
                   sesion_.get(), "settings", ajustes.get(), "user-content-manager",
                   registro->contenido.get(), "website-policies", politicas.get(), nullptr));
  if (vista == nullptr)
    return unexpected(Error{"the web view could not be created"});
  registro->vista = vista;

  // The hooks go on before the view loads anything, so nothing escapes them.
  registro->conexiones.push_back(
      conectar(vista, "decide-policy", al_decidir_politica, registro.get()));
  registro->conexiones.push_back(conectar(vista, "create", al_crear_vista, registro.get()));
  // The desktop bridge, with the shell's own close listener, is in place before any page.
  instalar_puente(*this, *registro);

  auto* ventana = GTK_WINDOW(gtk_window_new());
  registro->ventana = ventana;
  gtk_window_set_application(ventana, aplicacion_.get());
  gtk_window_set_title(ventana, descripcion.titulo.c_str());
  gtk_window_set_icon_name(ventana, contexto_->ajustes.identificador.c_str());

  registro->caja = GTK_BOX(gtk_box_new(GTK_ORIENTATION_VERTICAL, 0));
  // The bar gets its menu once the first page is asked for (below).
  registro->barra_de_menu = GTK_POPOVER_MENU_BAR(gtk_popover_menu_bar_new_from_model(nullptr));
  gtk_widget_set_visible(GTK_WIDGET(registro->barra_de_menu), FALSE);
  gtk_box_append(registro->caja, GTK_WIDGET(registro->barra_de_menu));
  gtk_widget_set_hexpand(GTK_WIDGET(vista), TRUE);
  gtk_widget_set_vexpand(GTK_WIDGET(vista), TRUE);
  gtk_widget_set_size_request(GTK_WIDGET(vista),
                              static_cast<int>(descripcion.tamano_interior_minimo.ancho),
                              static_cast<int>(descripcion.tamano_interior_minimo.alto));
  registro->escena = GTK_STACK(gtk_stack_new());
  gtk_stack_add_named(registro->escena, GTK_WIDGET(vista), "vista");
  registro->capas = GTK_OVERLAY(gtk_overlay_new());
  gtk_overlay_set_child(registro->capas, GTK_WIDGET(registro->escena));
  gtk_box_append(registro->caja, GTK_WIDGET(registro->capas));
  gtk_window_set_child(ventana, GTK_WIDGET(registro->caja));

  registro->conexiones.push_back(
      conectar(ventana, "close-request", al_pedir_cierre_de_ventana, registro.get()));
  registro->conexiones.push_back(conectar(ventana, "destroy", al_destruir_ventana, registro.get()));

  RegistroDeVentana& registrado = *registro;
  ventanas_.emplace(descripcion.etiqueta, std::move(registro));
  for (const auto& configurar : extensiones_.al_crear_vista_web)
    configurar(*this, registrado);

  // The first page is asked for as soon as the web view is fully configured. Its web process
  // takes longer to start than anything left to do here, so it starts now and the menu bar's
  // items and the window's first frame are built while it comes up, not before.
  webkit_web_view_load_uri(vista, registrado.primera_pagina.c_str());
  mostrar_en_la_barra(registrado, menu_.get());

  // The sizes asked for are the web view's; the window adds the menu bar and, where the
  // compositor draws no decorations (Wayland without server-side decorations), the title bar
  // GTK draws itself. Both exist once the window is realized, so the window is measured then,
  // before it is shown, and its default size is the web view's plus whatever it adds.
  gtk_widget_realize(GTK_WIDGET(ventana));
  const Tamano alrededor = lo_que_anade_la_ventana(ventana, GTK_WIDGET(vista));
  gtk_window_set_default_size(ventana,
                              static_cast<int>(descripcion.tamano_interior.ancho + alrededor.ancho),
                              static_cast<int>(descripcion.tamano_interior.alto + alrededor.alto));

  gtk_window_present(ventana);
  gtk_widget_grab_focus(GTK_WIDGET(vista));
  return {};
}

}  // namespace velmor::shell
