  #  include <OrrelinCore/Samplers/Fans.hpp>
