#include <OrrelinCore/internal/CounterHistory.hpp>
