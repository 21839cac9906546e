// Everything the screens use from the services, under one import.
export {
  scanAlbums,
  compressEvent,
  compressCover,
  compressCoverTemp,
  deleteTemp,
  parseReport,
  previewMove,
  moveDeleted,
  keychainSet,
  keychainGet,
  keychainDelete,
  readBytes,
  writeBytes,
  debugLog,
} from './native.js';
export { makeFolder, writeFile } from './fileService.js';
export { onCompressProgress } from './events.js';
export { pickFolder, pickReportCsv, pickBannerImage, saveBytesAs, confirmAction } from './dialogs.js';
export { openExternal, appVersionOrEmpty, collectDeviceInfo } from './shellServices.js';
export { joinPath } from './paths.js';
export { toast, subscribeToasts, publishToast } from './toast.js';
export {
  apiConfig,
  fallbackBaseUrl,
  publicBaseUrl,
  getBaseUrl,
  setBaseUrl,
  setToken,
  tusEndpoint,
  authHeaders,
  apiRequest,
  api,
} from './api.js';
export {
  tokenAccount,
  restoreSession,
  signIn,
  signOut,
  readSessionFlag,
  writeSessionFlag,
} from './session.js';
export { tempFolderName, uploadTempFiles } from './uploader.js';
export { slugify } from './slug.js';
export { generatePassword } from './password.js';
