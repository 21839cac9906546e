// A button that acts on the event whose details are on screen. It is enabled only while
// those details are the shown slug's event, so no button can reach an event other than the
// one it is shown under (another slug's load still pending, or failed).
import { createContext, useContext } from 'react';

export const DetailsShownContext = createContext(false);

export default function ActionButton({ disabled = false, ...props }) {
  const detailsShown = useContext(DetailsShownContext);
  return <button type="button" {...props} disabled={!detailsShown || disabled} />;
}
