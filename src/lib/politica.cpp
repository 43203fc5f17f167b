#include "src/lib/politica.hpp"
