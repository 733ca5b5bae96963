#include "vehicle/register_vehicle.h"

#include "platform/data/reflect.h"
#include "vehicle/car_control.h"
#include "vehicle/car_gauges.h"

namespace nm {

void registerVehicleTypes() {
  registerComponent<CarControl>("CarControl")
      .field("contPointCoord", &CarControl::contPointCoord)
      .field("hitPoints", &CarControl::hitPoints)
      .field("isAlife", &CarControl::isAlife)
      .field("fire", &CarControl::fire)
      .field("smoke", &CarControl::smoke)
      .field("isCrash", &CarControl::isCrash)
      .field("closeMoney", &CarControl::closeMoney)
      .field("clearStage", &CarControl::clearStage)
      .field("isClearStage", &CarControl::isClearStage)
      .field("roundMoney", &CarControl::roundMoney);
  registerComponent<CarGauges>("CarGauges")
      .field("speedText", &CarGauges::speedText)
      .field("hitPointBar", &CarGauges::hitPointBar)
      .field("hitPointText", &CarGauges::hitPointText)
      .field("fullColor", &CarGauges::fullColor)
      .field("halfColor", &CarGauges::halfColor)
      .field("lowColor", &CarGauges::lowColor);
}

}  // namespace nm
