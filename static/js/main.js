// The page's entry point: wires each part of the page to its controls.

import { watchDescriptions } from "./description.js";
import { setupFolderChooser } from "./folder.js";
import { setupModeTabs } from "./mode-tabs.js";
import { setupOptions } from "./options.js";
import { setupPasswordField } from "./password-field.js";
import { setupPersonal } from "./personal.js";
import { setupProtect } from "./protect.js";
import { setupRemembered } from "./remembered.js";
import { setupRestrictions } from "./restrictions.js";
import { setupSettings } from "./settings.js";
import { setupShutdown } from "./shutdown.js";

setupRemembered();
setupOptions();
setupPasswordField();
setupRestrictions();
setupProtect();
setupFolderChooser();
setupSettings();
setupModeTabs();
setupPersonal();
setupShutdown();
watchDescriptions();
