// The hosts the main window may show besides the program's own pages. Each entry admits
// itself and every host below it.
#pragma once

#include <array>
#include <string_view>

#include "config/ajustes.hpp"

namespace velmor::config {

inline constexpr std::array<std::string_view, 9> hosts_permitidos = {
    host_de_la_aplicacion,        // the web application
    "challenges.cloudflare.com",  // Cloudflare's browser challenge
    "supabase.co",                // Supabase
    "appleid.apple.com",          // Sign in with Apple
    "accounts.google.com",        // Google sign-in
    "facebook.com",               // Facebook
    "instagram.com",              // Instagram
    "checkout.stripe.com",        // Stripe Checkout
    "billing.stripe.com",         // Stripe customer billing portal
};

}  // namespace velmor::config
