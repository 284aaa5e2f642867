// Exceptions the engine throws for broken content (a template child missing, a setting of the
// wrong type). The engine catches them at every component callback and logs them; they never
// take the process down.
#pragma once
#include <stdexcept>
#include <string>

namespace engine {

class ContentError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

}  // namespace engine
